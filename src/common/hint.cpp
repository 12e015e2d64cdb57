// Hints for the sysop on standard error.
#include "common/hint.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

namespace common {

namespace {
std::vector<std::string>& noted() {
  static std::vector<std::string> list;
  return list;
}
// The hashes of the texts noted: a program may note one hint a record (WEEDOUT
// names every purged user), and a look through the whole list for each would
// take minutes over a long list. Only a hash seen before costs that look.
std::unordered_set<std::size_t>& hashes() {
  static std::unordered_set<std::size_t> set;
  return set;
}
}  // namespace

void hint(std::string_view text) {
  auto& list = noted();
  const bool new_hash = hashes().insert(std::hash<std::string_view>{}(text)).second;
  if (new_hash || std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
}

namespace {
bool failed_run = false;
}  // namespace

void note_failed_run() { failed_run = true; }
bool take_failed_run() { return std::exchange(failed_run, false); }

const std::vector<std::string>& hints() { return noted(); }

std::vector<std::string> take_hints() {
  hashes().clear();
  return std::exchange(noted(), {});
}

}  // namespace common
