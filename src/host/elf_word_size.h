// The word size of an xfbbd executable, from its ELF header, and the xfbbd
// that serves a configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "host/fbb_records.h"

namespace host {

// Where Debian's fbb package puts the daemon.
inline constexpr std::string_view debian_xfbbd = "/usr/sbin/xfbbd";

// What the first bytes of an executable say.
enum class ExecutableKind : std::uint8_t {
  Bits32,     // ELF, 32-bit, little-endian
  Bits64,     // ELF, 64-bit, little-endian
  Missing,    // no such file, or one that cannot be read
  NotElf,     // no ELF header
  OtherKind,  // ELF of another word size or byte order: no FBB layout we know
};

// From the header bytes alone (the first 16 suffice).
ExecutableKind elf_kind(std::string_view header);
// From the file at `path`.
ExecutableKind executable_kind(common::Files& files, std::string_view path);

constexpr std::optional<WordSize> word_size_of(ExecutableKind k) {
  if (k == ExecutableKind::Bits32) return WordSize::Bits32;
  if (k == ExecutableKind::Bits64) return WordSize::Bits64;
  return std::nullopt;
}

// The executable of a running xfbbd that reads the configuration `conf`
// (as FBBCONF names it, or the default one when its FBBCONF is unset),
// found through /proc: a process whose command line starts with xfbbd (its
// executable is that path where absolute, else /proc/PID/exe), or with a
// loader or qemu that runs an absolute path to an xfbbd (that path). A process whose environment cannot be
// read (another user's) is passed over. Nothing when none runs.
std::optional<std::string> running_xfbbd(common::Files& files, std::string_view conf);

}  // namespace host
