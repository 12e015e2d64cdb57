// Hints for the sysop on standard error.
#include "common/hint.h"

#include <algorithm>
#include <utility>

namespace common {

namespace {
std::vector<std::string>& noted() {
  static std::vector<std::string> list;
  return list;
}
}  // namespace

void hint(std::string_view text) {
  auto& list = noted();
  if (std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
}

namespace {
bool failed_run = false;
}  // namespace

void note_failed_run() { failed_run = true; }
bool take_failed_run() { return std::exchange(failed_run, false); }

const std::vector<std::string>& hints() { return noted(); }

std::vector<std::string> take_hints() { return std::exchange(noted(), {}); }

}  // namespace common
