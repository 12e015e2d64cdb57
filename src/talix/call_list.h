// TALIX.TXT: the call list in fixed columns, its entries and the search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/platform.h"
#include "common/string.h"
#include "talix/session.h"

namespace talix {

// LISTENTRY: one decoded line, with placeholders for the fields left empty.
struct ListEntry {
  common::String<10> call;
  common::String<13> naam;
  common::String<21> adresse;
  common::String<7> lokator;
  common::String<7> bbs;
  common::String<15> ipadr;
  common::String<7> node;
  common::String<255> info;
};

// The long form has six lines; the short one (the home-BBS search) one.
enum class EntryForm : std::uint8_t { Long, Short };

// The column of the home-BBS window; a search there shows the short form.
inline constexpr std::uint8_t bbs_column = 41;

ListEntry split_record(std::string_view line);
void show_record(const Session& s, const ListEntry& entry, EntryForm form);

// Shows every line of TALIX.TXT whose window (from column `start`, `width`
// long; start 0 is the whole line) holds the session's key, ignoring case;
// or the not-found line. Returns how many lines it showed.
std::uint64_t search(Session& s, std::uint8_t start, std::uint8_t width);

// The matching itself, for a file already open: calls `matched` with each
// line (cut to 255 characters) whose window holds `key`, which must be
// upper case. An empty key matches nothing. Returns the first read error.
common::DosError scan_matches(common::File& file, std::string_view key, std::uint8_t start, std::uint8_t width,
                              std::size_t buffer_bytes, const std::function<void(std::string_view)>& matched);

}  // namespace talix
