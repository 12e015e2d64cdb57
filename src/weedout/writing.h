// WEEDOUT's writing pass: the active users' records into INF.$$$ in key order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/platform.h"
#include "weedout/report.h"
#include "weedout/room.h"
#include "weedout/user_list.h"

namespace weedout {

// A record of the chunk being gathered: where it is in INF.SYS and in `out`.
struct Place {
  std::uint32_t no;  // record in INF.SYS, from 1
  std::uint32_t at;  // place in the chunk, in key order
};

// What the writing pass gathers a chunk of the new list in. `window` is the
// reading pass's buffer, taken over: one read of INF.SYS, where the records
// that a read passes over land.
struct Gathering {
  std::span<std::byte> window;
  std::size_t record_size = 0;
  std::size_t chunk = 0;  // records gathered for one write
  Room<std::byte> out;
  Room<Place> places;
  // Where one read of up to a window's records puts them: a needed record
  // and a run of records passed over are one piece each at most.
  Room<std::span<std::byte>> pieces;

  // False when the memory cannot be had.
  bool take(common::Memory& memory, std::span<std::byte> buffer, std::size_t size, std::size_t most, std::size_t active);
};

// Writes the list in key order; the first failure ends the pass. True when
// none occurred; `count` is the records written whole.
bool gather_out(Report& report, const UserList& list, common::File& source, common::File& target,
                const Gathering& room, std::uint64_t& count);

}  // namespace weedout
