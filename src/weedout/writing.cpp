// WEEDOUT's writing pass: the active users' records into INF.$$$ in key order.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

#include "weedout/stages.h"

namespace weedout {

using common::File;

// Writes a list that fits one chunk in key order: gathered in memory from
// reads of INF.SYS in file order, then written at once; a record's mark is
// written only once its bytes are in INF.$$$. The first failure ends the
// pass; true when none occurred.
//
// A read takes the next record and those after it in the file for as long as
// the records it passes over stay within an eighth of those it needs, so the
// pass reads at most 9/8 of the records it writes.
bool gather_out(Report& report, const UserList& list, File& source, File& target, const Work& work,
               std::uint64_t& count) {
  const std::size_t record_size = work.record_size;
  std::byte* out = work.write_block.get();
  Slot* slots = work.slots();
  std::span<std::byte> window = work.read_span();
  const std::size_t window_records = std::max<std::size_t>(window.size() / record_size, 1);
  count = 0;
  std::uint32_t node = list.top();
  while (node != UserList::none) {
    std::size_t n = 0;
    for (; n < work.write_records && node != UserList::none; ++n, node = list[node].next)
      slots[n] = {list[node].no, static_cast<std::uint32_t>(n)};
    std::sort(slots, slots + n, [](const Slot& a, const Slot& b) { return a.no < b.no; });  // file order

    bool no_failure = true;
    std::size_t filled = n;  // every place below this one holds its record
    for (std::size_t i = 0; i < n;) {
      const std::uint64_t first = slots[i].no - std::uint64_t{1};
      std::uint64_t end = first + 1;  // records [first, end) are read
      std::uint64_t used = 1, passed = 0;
      for (std::size_t j = i + 1; j < n && slots[j].no - first <= window_records; ++j) {
        const std::uint64_t gap = slots[j].no - 1 - end;
        if ((passed + gap) * 8 > used + 1) break;
        passed += gap;
        ++used;
        end = slots[j].no;
      }
      std::size_t got = 0;
      auto r = source.read_at(first * record_size, window.first(static_cast<std::size_t>(end - first) * record_size));
      if (r) got = *r / record_size;
      if (got == 0) {
        filled = n;
        for (std::size_t k = i; k < n; ++k) filled = std::min<std::size_t>(filled, slots[k].at);
        no_failure = false;
        break;
      }
      for (; i < n && slots[i].no - 1 < first + got; ++i)
        std::memcpy(out + std::size_t{slots[i].at} * record_size, window.data() + (slots[i].no - 1 - first) * record_size,
                    record_size);
    }

    // Written in pieces of the read buffer's size, which the cache holds
    // better than one large write, and which lets the marks keep up.
    const std::size_t piece = std::max<std::size_t>(window.size() / record_size, 1);
    for (std::size_t from = 0; from < filled;) {
      std::size_t take = std::min(piece, filled - from);
      std::size_t done = take;
      if (failed(target.write(std::span<const std::byte>(out + from * record_size, take * record_size)))) {
        // As far as the disk took it: whole records only.
        no_failure = false;
        auto size = target.size();
        std::uint64_t start = count * record_size;
        done = size && *size > start ? static_cast<std::size_t>(std::min<std::uint64_t>((*size - start) / record_size, take)) : 0;
        filled = from + done;
      }
      for (std::size_t k = 0; k < done; ++k) report.say(progress_mark(++count));
      report.flush();
      from += take;
    }
    if (!no_failure) return false;
    // The disk can write this chunk while the next one is gathered.
    target.start_write_back();
  }
  return true;
}

bool Chunks::plan(const UserList& list, std::uint64_t records, const Work& work) {
  try {
    const std::size_t chunks = (list.size() + work.write_records - 1) / work.write_records;
    // About 12 MB in all, and no more than 256 KB a chunk.
    held = std::clamp<std::size_t>((std::size_t{12} << 20) / (chunks * work.record_size), 1, (std::size_t{256} << 10) / work.record_size);
    chunk_of.assign(static_cast<std::size_t>(records), UserList::none);
    std::uint64_t rank = 0;
    for (std::uint32_t node = list.top(); node != UserList::none; node = list[node].next, ++rank)
      chunk_of[list[node].no - 1] = static_cast<std::uint32_t>(rank / work.write_records);
    buffers.resize(chunks * held * work.record_size);
    buffered.assign(chunks, 0);
    placed.assign(chunks, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

namespace {

// Puts `n` records of `buffer` where `at` says (`at[i].at` is the place of
// the record now at place i), moving each record once along its cycle. The
// `no` fields, no longer needed, take the way back: which place each place's
// record comes from.
void permute(std::byte* buffer, Slot* at, std::size_t n, std::size_t record_size) {
  for (std::size_t i = 0; i < n; ++i) at[at[i].at].no = static_cast<std::uint32_t>(i);
  std::array<std::byte, 512> spare;
  for (std::size_t start = 0; start < n; ++start) {
    if (at[start].no == start) continue;
    std::memcpy(spare.data(), buffer + start * record_size, record_size);
    std::size_t to = start;
    for (;;) {
      const std::size_t from = at[to].no;
      at[to].no = static_cast<std::uint32_t>(to);
      if (from == start) break;
      std::memcpy(buffer + to * record_size, buffer + from * record_size, record_size);
      to = from;
    }
    std::memcpy(buffer + to * record_size, spare.data(), record_size);
  }
}

}  // namespace

// Writes a list of more than one chunk in key order in two passes, so that
// INF.SYS is read once more, in file order, whatever the list's size and
// order, where gathering each chunk from it would read it once per chunk or
// record by record. First every record goes to the region of INF.$$$ of the
// chunk it belongs to, in file order (chunk_of says which, per record of
// INF.SYS); then each region is read back, put in key order in memory and
// written over itself, and only then are its marks written. After a failure
// INF.$$$ holds what was written of both passes. True when none occurred.
bool sort_out(Report& report, const UserList& list, File& source, File& target, const Work& work, Chunks& plan,
              std::uint64_t& count) {
  const std::size_t record_size = work.record_size;
  const std::size_t per_chunk = work.write_records;
  const std::size_t chunks = plan.placed.size();
  const std::size_t held = plan.held;
  const std::uint64_t records = plan.chunk_of.size();
  const std::uint32_t* chunk_of = plan.chunk_of.data();
  std::vector<std::byte>& buffers = plan.buffers;
  std::vector<std::uint32_t>& buffered = plan.buffered;
  std::vector<std::uint64_t>& placed = plan.placed;
  std::byte* out = work.write_block.get();
  std::span<std::byte> window = work.read_span();
  const std::size_t window_records = std::max<std::size_t>(window.size() / record_size, 1);
  count = 0;
  auto flush = [&](std::size_t c) {
    const std::uint64_t at = (std::uint64_t{c} * per_chunk + placed[c]) * record_size;
    const std::size_t bytes = std::size_t{buffered[c]} * record_size;
    placed[c] += buffered[c];
    buffered[c] = 0;
    return !failed(target.seek(at)) && !failed(target.write(std::span<const std::byte>(&buffers[c * held * record_size], bytes)));
  };
  for (std::uint64_t first = 0; first < records; first += window_records) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(window_records, records - first));
    auto got = source.read_at(first * record_size, window.first(want * record_size));
    if (!got || *got < want * record_size) return false;
    for (std::size_t k = 0; k < want; ++k) {
      const std::uint32_t c = chunk_of[first + k];
      if (c == UserList::none) continue;
      if (c == 0) {
        // The first chunk stays where the second pass sorts it.
        std::memcpy(out + placed[0]++ * record_size, window.data() + k * record_size, record_size);
        continue;
      }
      std::memcpy(&buffers[(c * held + buffered[c]) * record_size], window.data() + k * record_size, record_size);
      if (++buffered[c] == held && !flush(c)) return false;
    }
  }
  for (std::size_t c = 0; c < chunks; ++c)
    if (buffered[c] > 0 && !flush(c)) return false;

  // The second pass, chunk by chunk in key order. A region holds its records
  // in file order, which is the order of their positions.
  Slot* slots = work.slots();
  std::uint32_t node = list.top();
  for (std::size_t c = 0; c < chunks; ++c) {
    std::size_t n = 0;
    for (; n < per_chunk && node != UserList::none; ++n, node = list[node].next)
      slots[n] = {list[node].no, static_cast<std::uint32_t>(n)};
    std::sort(slots, slots + n, [](const Slot& a, const Slot& b) { return a.no < b.no; });
    const std::uint64_t start = std::uint64_t{c} * per_chunk * record_size;
    if (c > 0) {
      auto got = target.read_at(start, std::span<std::byte>(out, n * record_size));
      if (!got || *got < n * record_size) return false;
    }
    permute(out, slots, n, record_size);
    if (failed(target.seek(start))) return false;
    // Written in pieces of the read buffer's size, which lets the marks keep up.
    for (std::size_t from = 0; from < n; from += window_records) {
      const std::size_t take = std::min(window_records, n - from);
      if (failed(target.write(std::span<const std::byte>(out + from * record_size, take * record_size)))) return false;
      for (std::size_t k = 0; k < take; ++k) report.say(progress_mark(++count));
      report.flush();
    }
    // The disk can write this chunk while the next one is sorted; the
    // regions not yet sorted would only be written again.
    target.start_write_back(start, std::uint64_t{n} * record_size);
  }
  return true;
}

}  // namespace weedout
