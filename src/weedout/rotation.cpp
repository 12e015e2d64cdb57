// WEEDOUT's rotation: the new list takes INF.SYS's place, the old lists move on.
#include <string>

#include "weedout/rotation.h"
#include "weedout/texts.h"

namespace weedout {

// The new list becomes INF.SYS, the old one INF.OLD, the one before INF.BAK.
// INF.SYS is linked to INF.OLD first and then replaced in one step, so that
// at every moment it holds a whole list. Stops at the first failing step. A
// step that was done but whose directory could not be made durable goes on
// (the names are there) and fails the whole, so nothing claims to be safe on
// disk that may not be.
bool rotate(common::Files& files, const std::string& user_dir, bool& replaced) {
  replaced = false;
  const std::string sys = user_dir + std::string(texts::list_name);
  const std::string fresh = user_dir + std::string(texts::new_name);
  const std::string old = user_dir + std::string(texts::old_name);
  const std::string bak = user_dir + std::string(texts::bak_name);
  auto present = [&](const std::string& name) {
    auto f = files.open(name, common::OpenMode::Read);
    if (!f) return false;
    (void)(*f)->close();
    return true;
  };
  bool durable = true;
  auto done = [&](common::DosError e) {
    if (e == common::DosError::DiskWrite) durable = false;
    return e == common::DosError::None || e == common::DosError::DiskWrite;
  };
  if (present(bak) && failed(files.erase(bak))) return false;
  if (present(old) && !done(files.rename(old, bak))) return false;
  if (done(files.link(sys, old))) return (replaced = done(files.replace(fresh, sys))) && durable;
  // No links here: the plain order, with INF.SYS missing for a moment.
  if (!done(files.rename(sys, old))) return false;
  if ((replaced = done(files.rename(fresh, sys)))) return durable;
  (void)files.rename(old, sys);  // put the old list back where FBB looks for it
  return false;
}

}  // namespace weedout
