// WEEDOUT's writing pass: the active users' records into INF.$$$ in key order.
#include "weedout/writing.h"

#include <algorithm>

namespace weedout {

using common::File;

bool Gathering::take(common::Memory& memory, std::span<std::byte> buffer, std::size_t size, std::size_t most,
                     std::size_t active) {
  window = buffer;
  record_size = size;
  // At least a twelfth of the list: the fewer the chunks, the closer together
  // a chunk's records lie in INF.SYS and the fewer reads take them, and a
  // twelfth of a million users is 30 MB beside the list's 16.
  chunk = std::min(std::max<std::size_t>({most, active / 12, 1}), std::max<std::size_t>(active, 1));
  return out.take(memory, chunk * record_size) && places.take(memory, chunk) &&
         pieces.take(memory, 2 * (window.size() / record_size) + 1);
}

// The list is taken a chunk at a time, in key order, and each chunk is
// gathered in memory from reads of INF.SYS in file order, each record read
// straight to its place, then written at once; a record's mark is written
// only once its bytes are in INF.$$$.
//
// A read takes the next record and those after it in the file for as long as
// the records it passes over stay within eight times those it needs: a call
// costs about what copying ten records from the cache does. The records
// passed over land in the window.
bool gather_out(Report& report, const UserList& list, File& source, File& target, const Gathering& room,
                std::uint64_t& count) {
  const std::size_t record_size = room.record_size;
  std::byte* out = room.out.begin();
  Place* places = room.places.begin();
  const std::size_t window_records = std::max<std::size_t>(room.window.size() / record_size, 1);
  std::span<std::byte>* pieces = room.pieces.begin();
  std::size_t piece_count = 0;
  // A record that lies in memory right behind the last piece joins it.
  auto add_piece = [&](std::byte* at, std::size_t bytes) {
    if (piece_count > 0 && pieces[piece_count - 1].data() + pieces[piece_count - 1].size() == at)
      pieces[piece_count - 1] = {pieces[piece_count - 1].data(), pieces[piece_count - 1].size() + bytes};
    else
      pieces[piece_count++] = {at, bytes};
  };
  count = 0;
  std::uint32_t node = list.top();
  while (node != UserList::none) {
    std::size_t n = 0;
    for (; n < room.chunk && node != UserList::none; ++n, node = list[node].next)
      places[n] = {list[node].no, static_cast<std::uint32_t>(n)};
    std::sort(places, places + n, [](const Place& a, const Place& b) { return a.no < b.no; });  // file order

    bool no_failure = true;
    std::size_t filled = n;  // every place below this one holds its record
    for (std::size_t i = 0; i < n;) {
      const std::uint64_t first = places[i].no - std::uint64_t{1};
      std::size_t last = i;  // places [i, last] are read
      std::uint64_t used = 1, passed = 0;
      for (std::size_t j = i + 1; j < n && places[j].no - first <= window_records; ++j) {
        const std::uint64_t gap = places[j].no - 1 - places[last].no;
        if (passed + gap > (used + 1) * 8) break;
        passed += gap;
        ++used;
        last = j;
      }
      piece_count = 0;
      for (std::size_t k = i; k <= last; ++k) {
        if (k > i && places[k].no - places[k - 1].no > 1)
          add_piece(room.window.data(), static_cast<std::size_t>(places[k].no - places[k - 1].no - 1) * record_size);
        add_piece(out + std::size_t{places[k].at} * record_size, record_size);
      }
      std::size_t got = 0;
      if (auto r = source.read_at(first * record_size, {pieces, piece_count})) got = *r / record_size;
      if (got == 0) {
        // The chunk is written up to the first record in key order not read.
        filled = std::min_element(places + i, places + n, [](const Place& a, const Place& b) { return a.at < b.at; })->at;
        no_failure = false;
        break;
      }
      // A short read (the file shrank) leaves the rest to the next one, which then fails.
      while (i <= last && places[i].no - 1 < first + got) ++i;
    }

    // Written in pieces of the window's size, which the cache holds better
    // than one large write, and which lets the marks keep up.
    for (std::size_t from = 0; from < filled;) {
      const std::size_t take = std::min(window_records, filled - from);
      std::size_t done = take;
      if (failed(target.write(std::span<const std::byte>(out + from * record_size, take * record_size)))) {
        // As far as the disk took it: whole records only.
        no_failure = false;
        auto size = target.size();
        const std::uint64_t start = count * record_size;
        done = size && *size > start ? static_cast<std::size_t>(std::min<std::uint64_t>((*size - start) / record_size, take)) : 0;
        filled = from + done;
      }
      for (std::size_t k = 0; k < done; ++k) report.say(progress_mark(++count));
      report.flush();
      from += take;
    }
    if (!no_failure) return false;
  }
  return true;
}

}  // namespace weedout
