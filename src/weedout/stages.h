// WEEDOUT's stages, one file each: setup (GETSTART and the user directory),
// the reading pass, the writing pass and the rotation of the lists.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/platform.h"
#include "common/run_frame.h"
#include "weedout/layout.h"
#include "weedout/texts.h"
#include "weedout/user_data.h"
#include "weedout/user_list.h"
#include "weedout/weedout.h"

namespace weedout {

using texts::Exit;

// Call sites for the run-time error report.
inline constexpr common::Place at_console{frame.segment, 0x0001};
inline constexpr common::Place at_config{frame.segment, 0x0002};

// The console, where every failure ends the run with the report.
class Report {
 public:
  explicit Report(common::Console& console) : console_(console) {}
  void say(std::string_view text) { common::must(console_.write(text), at_console); }
  void line(std::string_view text = {}) { common::must(console_.write_line(text), at_console); }
  void flush() { common::must(console_.flush(), at_console); }

 private:
  common::Console& console_;
};

// A count right-aligned in nine columns.
std::string right9(std::uint64_t n);

// setup.cpp
void show_help(Report& report);
// GETSTART: the argument rule and VALIDFROM; an exit code when the run ends here.
std::optional<Exit> get_start(common::Platform& os, Report& report, std::string_view argument, DateField& valid_from);
// USERDIR, from INIT.SRV or FBB's own configuration.
std::optional<Exit> find_user_dir(common::Platform& os, Report& report, std::string& user_dir);

struct Slot {
  std::uint32_t no;  // record in INF.SYS, from 1
  std::uint32_t at;  // place in the output buffer
};

struct Counts {
  std::uint64_t count = 0;  // COUNT
  std::uint64_t erased = 0;
  std::uint64_t purged = 0;
  std::uint64_t records = 0;  // all of INF.SYS's
};

// Memory that the run takes before it reads: none of it is asked for later.
struct Work {
  std::unique_ptr<std::byte[]> read_block;
  std::unique_ptr<std::byte[]> write_block;
  std::unique_ptr<std::byte[]> slot_block;
  std::unique_ptr<std::byte[]> piece_block;
  std::size_t read_bytes = 0;
  std::size_t write_records = 0;
  std::size_t record_size = 0;

  bool take(common::Memory& memory, const Buffers& want, std::uint64_t list_bytes, std::size_t size) {
    record_size = size;
    read_bytes = std::max<std::size_t>(want.read_records, 1) * record_size;
    std::uint64_t records = std::max<std::uint64_t>(list_bytes / record_size, 1);
    write_records = static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::size_t>(want.write_records, 1), records));
    read_block = memory.allocate(read_bytes);
    write_block = read_block ? memory.allocate(write_records * record_size) : nullptr;
    slot_block = write_block ? memory.allocate(write_records * sizeof(Slot)) : nullptr;
    piece_block = slot_block ? memory.allocate(max_pieces() * sizeof(std::span<std::byte>)) : nullptr;
    return piece_block != nullptr;
  }
  std::span<std::byte> read_span() const { return {read_block.get(), read_bytes}; }
  Slot* slots() const { return reinterpret_cast<Slot*>(slot_block.get()); }
  // Where one read of up to a read buffer's records puts them: a needed record
  // and a run of records passed over are one piece each at most.
  std::size_t max_pieces() const { return 2 * (read_bytes / record_size) + 1; }
  std::span<std::byte>* pieces() const { return reinterpret_cast<std::span<std::byte>*>(piece_block.get()); }
};

// What the two-pass writing of a long list needs beyond the work buffers:
// per record of INF.SYS its place in key order, and per place of a chunk's
// region the place in key order of the record there. The first pass reads
// INF.SYS in slices of consecutive records, each with a small buffer per
// chunk and its own share of each region.
struct Chunks {
  std::vector<std::uint32_t> rank_of;
  std::vector<std::uint32_t> order;
  std::vector<std::byte> buffers;           // per slice and chunk: `held` records
  std::vector<std::uint32_t> buffered;      // per slice and chunk
  std::vector<std::uint64_t> placed;        // per slice and chunk: the place in the region of its next record
  std::vector<std::span<std::byte>> pieces; // per slice: `part` pieces, for one read
  std::vector<std::byte> spare;             // a second chunk's room, where it could be had
  std::size_t chunks = 0;
  std::size_t slices = 1;
  std::size_t held = 0;  // records per chunk buffer
  std::size_t part = 0;  // records per read of a slice
  std::size_t parts = 1; // of a region that the second pass reads side by side

  // False when the memory cannot be had.
  bool plan(const UserList& list, std::uint64_t records, const Work& work);
};

// INF.SYS as the reading pass sees it.
struct ListFile {
  const std::string& path;
  std::uint64_t length;  // 0 where its size is unknown
  Layout layout;
  std::string stated;  // the setting that states the layout, "FBB_WORD_SIZE=64"; empty if none
};

// A new file's pages cost the kernel more to write than pages it already
// has. Zeros written into INF.$$$ on a thread of its own while the list is
// read and ordered take that cost off the writing pass, which writes over
// them. They never go past the active users counted so far, so the file is
// never longer than the new list; the writing pass starts only once they
// have stopped.
class Prefill {
 public:
  Prefill() = default;
  ~Prefill() { stop(); }
  Prefill(const Prefill&) = delete;
  Prefill& operator=(const Prefill&) = delete;

  // Starts the zeros where a thread can be had; `target` outlives stop().
  void start(common::File& target, std::size_t record_size);
  // The new list holds at least `records` records.
  void at_least(std::uint64_t records) {
    if (!thread_.joinable()) return;
    limit_.store(records, std::memory_order_release);
    limit_.notify_one();
  }
  // Ends the zeros where they have got to, and waits for the thread.
  void stop();

 private:
  void run(common::File& target, std::size_t record_size);

  std::atomic<std::uint64_t> limit_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// reading.cpp
std::optional<Exit> choose_layout(common::Platform& os, Report& report, common::File& source, std::uint64_t length,
                                  const std::string& list_path, Layout& layout, std::string& stated);
// The reading pass: the kinds and counts of the records, the active users in
// `list` in key order, and `chunks` planned for a list of more than one chunk.
// The active users counted go to `prefill` as they grow.
std::optional<Exit> read_pass(Report& report, common::File& source, const ListFile& file, const Work& work,
                              DateField valid_from, UserList& list, Chunks& chunks, Counts& counts, Prefill& prefill);

// writing.cpp: the writing pass for a list of one chunk, and for a longer one.
bool gather_out(Report& report, const UserList& list, common::File& source, common::File& target, const Work& work,
                std::uint64_t& count);
bool sort_out(Report& report, const UserList& list, common::File& source, common::File& target, const Work& work,
              Chunks& plan, std::uint64_t& count);

// rotation.cpp
bool rotate(common::Files& files, const std::string& user_dir);

}  // namespace weedout
