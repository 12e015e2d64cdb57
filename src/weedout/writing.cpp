// WEEDOUT's writing pass: the active users' records into INF.$$$ in key order.
#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "weedout/slices.h"
#include "weedout/stages.h"

namespace weedout {

using common::File;

namespace {

// The pieces one read fills, in file order; a record that lies in memory
// right behind the last piece joins it.
class Pieces {
 public:
  explicit Pieces(std::span<std::byte>* pieces) : pieces_(pieces) {}
  void add(std::byte* at, std::size_t bytes) {
    if (count_ > 0 && pieces_[count_ - 1].data() + pieces_[count_ - 1].size() == at)
      pieces_[count_ - 1] = {pieces_[count_ - 1].data(), pieces_[count_ - 1].size() + bytes};
    else
      pieces_[count_++] = {at, bytes};
  }
  std::span<const std::span<std::byte>> all() const { return {pieces_, count_}; }
  void clear() { count_ = 0; }

 private:
  std::span<std::byte>* pieces_;
  std::size_t count_ = 0;
};

}  // namespace

// Writes a list that fits one chunk in key order: gathered in memory from
// reads of INF.SYS in file order, each record read straight to its place,
// then written at once; a record's mark is written only once its bytes are
// in INF.$$$. The first failure ends the pass; true when none occurred.
//
// A read takes the next record and those after it in the file for as long as
// the records it passes over stay within an eighth of those it needs, so the
// pass reads at most 9/8 of the records it writes. The records passed over
// land in the read buffer.
bool gather_out(Report& report, const UserList& list, File& source, File& target, const Work& work,
               std::uint64_t& count) {
  const std::size_t record_size = work.record_size;
  std::byte* out = work.write_block.get();
  Slot* slots = work.slots();
  std::span<std::byte> window = work.read_span();
  const std::size_t window_records = std::max<std::size_t>(window.size() / record_size, 1);
  Pieces pieces(work.pieces());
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
      std::size_t last = i;  // slots [i, last] are read
      std::uint64_t used = 1, passed = 0;
      for (std::size_t j = i + 1; j < n && slots[j].no - first <= window_records; ++j) {
        const std::uint64_t gap = slots[j].no - 1 - slots[last].no;
        if ((passed + gap) * 8 > used + 1) break;
        passed += gap;
        ++used;
        last = j;
      }
      pieces.clear();
      for (std::size_t k = i; k <= last; ++k) {
        if (k > i && slots[k].no - slots[k - 1].no > 1)
          pieces.add(window.data(), static_cast<std::size_t>(slots[k].no - slots[k - 1].no - 1) * record_size);
        pieces.add(out + std::size_t{slots[k].at} * record_size, record_size);
      }
      std::size_t got = 0;
      if (auto r = source.read_at(first * record_size, pieces.all())) got = *r / record_size;
      if (got == 0) {
        filled = n;
        for (std::size_t k = i; k < n; ++k) filled = std::min<std::size_t>(filled, slots[k].at);
        no_failure = false;
        break;
      }
      // A short read (the file shrank) leaves the rest to the next one, which then fails.
      while (i <= last && slots[i].no - 1 < first + got) ++i;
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

void Prefill::start(File& target, std::size_t record_size) {
  try {
    thread_ = std::thread([this, &target, record_size] { run(target, record_size); });
  } catch (const std::exception&) {
    // The writing pass takes the new pages itself.
  }
}

void Prefill::stop() {
  if (!thread_.joinable()) return;
  stop_ = true;
  // A change of the limit wakes the thread, which then sees the stop first.
  limit_.store(~std::uint64_t{0});
  limit_.notify_one();
  thread_.join();
}

void Prefill::run(File& target, std::size_t record_size) {
  constexpr std::size_t zero_bytes = std::size_t{256} << 10;
  const std::uint64_t per_write = std::max<std::size_t>(zero_bytes / record_size, 1);
  std::vector<std::byte> zeros;
  try {
    zeros.resize(per_write * record_size);
  } catch (const std::bad_alloc&) {
    return;
  }
  std::uint64_t at = 0;  // records written
  for (;;) {
    std::uint64_t limit = limit_.load(std::memory_order_acquire);
    while (at >= limit && !stop_) {
      limit_.wait(limit);
      limit = limit_.load(std::memory_order_acquire);
    }
    if (stop_) return;
    const std::uint64_t take = std::min(per_write, limit - at);
    // A failed write only leaves the rest to the writing pass, which meets
    // the fault itself if it lasts.
    if (failed(target.write_at(at * record_size, std::span<const std::byte>(zeros.data(), take * record_size)))) return;
    at += take;
  }
}

// Slices of INF.SYS that the first pass reads side by side, and parts of a
// region that the second pass reads side by side: most of either pass is
// copying records to scattered places, which keeps one core waiting on
// memory. Writes to one file wait on one another, so more slices, each with
// smaller writes, made the first pass slower.
constexpr std::size_t max_slices = 2;
constexpr std::size_t max_parts = 4;

bool Chunks::plan(const UserList& list, std::uint64_t records, const Work& work) {
  try {
    const std::size_t per_chunk = work.write_records;
    const std::size_t window_records = std::max<std::size_t>(work.read_bytes / work.record_size, 1);
    chunks = (list.size() + per_chunk - 1) / per_chunk;
    slices = std::min(max_slices, window_records);
    part = window_records / slices;
    parts = std::min(max_parts, window_records);
    // About 12 MB in all, and no more than 256 KB a chunk.
    held = std::clamp<std::size_t>((std::size_t{12} << 20) / (chunks * work.record_size), 1,
                                   (std::size_t{256} << 10) / work.record_size);
    held = std::max<std::size_t>(held / slices, 1);
    rank_of.assign(static_cast<std::size_t>(records), UserList::none);
    std::uint32_t rank = 0;
    for (std::uint32_t node = list.top(); node != UserList::none; node = list[node].next, ++rank)
      rank_of[list[node].no - 1] = rank;
    order.resize(list.size());
    buffers.resize(slices * chunks * held * work.record_size);
    buffered.assign(slices * chunks, 0);
    pieces.resize(window_records);
    // A second chunk's room pays where there are many chunks; a shorter list
    // (65,535 users are three) keeps to its smaller memory.
    try {
      if (chunks >= 8) spare.resize(per_chunk * work.record_size);
    } catch (const std::bad_alloc&) {
      // The second pass then reads each chunk only once the one before is written.
    }
    // Each slice's share of a region follows those of the slices before it.
    placed.assign(slices * chunks, 0);
    for (std::size_t s = 0; s + 1 < slices; ++s) {
      std::uint64_t* next = &placed[(s + 1) * chunks];
      std::copy_n(&placed[s * chunks], chunks, next);
      for (std::uint64_t no = records * s / slices; no < records * (s + 1) / slices; ++no)
        if (rank_of[no] != UserList::none) ++next[rank_of[no] / per_chunk];
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool sort_out(Report& report, const UserList& list, File& source, File& target, const Work& work, Chunks& plan,
              std::uint64_t& count) {
  const std::size_t record_size = work.record_size;
  const std::size_t per_chunk = work.write_records;
  const std::size_t chunks = plan.chunks;
  const std::size_t slices = plan.slices;
  const std::size_t held = plan.held;
  const std::size_t part = plan.part;
  const std::size_t parts = plan.parts;
  const std::uint64_t records = plan.rank_of.size();
  const std::uint32_t* rank_of = plan.rank_of.data();
  std::uint32_t* order = plan.order.data();
  std::byte* out = work.write_block.get();
  std::byte* window = work.read_block.get();
  const bool side_by_side = source.takes_parallel_calls() && target.takes_parallel_calls() &&
                            std::thread::hardware_concurrency() > 1;
  std::atomic<bool> failure{false};
  count = 0;

  // One slice of INF.SYS, `part` records a read at most; a chunk buffer that
  // fills ends a read, to be written before it takes more. Records not in the
  // list land in the slice's share of the read buffer.
  auto distribute = [&](std::size_t s) {
    std::byte* sink = window + s * part * record_size;
    std::byte* own = plan.buffers.data() + s * chunks * held * record_size;
    std::uint32_t* buffered = &plan.buffered[s * chunks];
    std::uint64_t* placed = &plan.placed[s * chunks];
    Pieces pieces(&plan.pieces[s * part]);
    auto flush = [&](std::size_t c) {
      const std::uint64_t at = (std::uint64_t{c} * per_chunk + placed[c]) * record_size;
      const std::size_t bytes = std::size_t{buffered[c]} * record_size;
      placed[c] += buffered[c];
      buffered[c] = 0;
      return !failed(target.write_at(at, std::span<const std::byte>(own + c * held * record_size, bytes)));
    };
    const std::uint64_t end = records * (s + 1) / slices;
    for (std::uint64_t first = records * s / slices; first < end;) {
      if (failure) return;
      pieces.clear();
      std::uint64_t no = first;
      std::size_t full = chunks;  // the chunk whose buffer filled
      while (no < end && no - first < part && full == chunks) {
        const std::uint32_t rank = rank_of[no];
        if (rank == UserList::none) {
          pieces.add(sink + (no - first) * record_size, record_size);
        } else if (const std::size_t c = rank / per_chunk; c == 0) {
          pieces.add(out + std::size_t{rank} * record_size, record_size);
        } else {
          order[c * per_chunk + placed[c] + buffered[c]] = static_cast<std::uint32_t>(rank % per_chunk);
          pieces.add(own + (c * held + buffered[c]) * record_size, record_size);
          if (++buffered[c] == held) full = c;
        }
        ++no;
      }
      auto got = source.read_at(first * record_size, pieces.all());
      if (!got || *got < (no - first) * record_size || (full < chunks && !flush(full))) {
        failure = true;
        return;
      }
      first = no;
    }
    for (std::size_t c = 1; c < chunks; ++c) {
      if (failure) return;
      if (buffered[c] > 0 && !flush(c)) failure = true;
    }
  };
  run_slices(slices, side_by_side, distribute);
  if (failure) return false;

  // The second pass, chunk by chunk in key order. Where a second buffer could
  // be had, the next chunk is read back into it while this one is written.
  std::byte* next = plan.spare.empty() ? out : plan.spare.data();
  auto gather_into = [&](std::size_t c, std::byte* into) {
    const std::size_t n = std::min<std::size_t>(per_chunk, list.size() - c * per_chunk);
    const std::uint64_t start = std::uint64_t{c} * per_chunk * record_size;
    const std::uint32_t* place = order + c * per_chunk;
    return [&plan, &target, &failure, parts, n, start, place, into, record_size](std::size_t s) {
      const std::size_t most = plan.pieces.size() / parts;
      Pieces pieces(&plan.pieces[s * most]);
      for (std::size_t from = n * s / parts, end = n * (s + 1) / parts; from < end && !failure;) {
        const std::size_t take = std::min(most, end - from);
        pieces.clear();
        for (std::size_t k = from; k < from + take; ++k) pieces.add(into + std::size_t{place[k]} * record_size, record_size);
        auto got = target.read_at(start + std::uint64_t{from} * record_size, pieces.all());
        if (!got || *got < take * record_size) failure = true;
        from += take;
      }
    };
  };
  using Gather = decltype(gather_into(0, out));
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t n = std::min<std::size_t>(per_chunk, list.size() - c * per_chunk);
    const std::uint64_t start = std::uint64_t{c} * per_chunk * record_size;
    if (c > 0 && next == out) run_slices(parts, side_by_side, gather_into(c, out));
    if (failure) return false;
    // The next chunk's reads start now and are waited for after this one's writes.
    std::optional<Gather> gather;
    std::optional<Slices<Gather>> reading;
    if (next != out && c + 1 < chunks) reading.emplace(parts, side_by_side, false, gather.emplace(gather_into(c + 1, next)));
    // Written in pieces of the read buffer's size, which lets the marks keep up.
    const std::size_t window_records = std::max<std::size_t>(work.read_bytes / record_size, 1);
    for (std::size_t from = 0; from < n; from += window_records) {
      const std::size_t take = std::min(window_records, n - from);
      if (failed(target.write_at(start + std::uint64_t{from} * record_size,
                                 std::span<const std::byte>(out + from * record_size, take * record_size))))
        return false;
      for (std::size_t k = 0; k < take; ++k) report.say(progress_mark(++count));
      report.flush();
    }
    // The disk can write this chunk while the next one is sorted; the
    // regions not yet sorted would only be written again.
    target.start_write_back(start, std::uint64_t{n} * record_size);
    if (reading) {
      reading->wait();
      std::swap(out, next);
    }
  }
  return !failure;
}

}  // namespace weedout
