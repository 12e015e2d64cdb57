// The word size of an xfbbd executable, and the xfbbd that serves a configuration.
#include "host/elf_word_size.h"

#include <array>
#include <vector>

#include "common/closing.h"
#include "host/fbb_config.h"

namespace host {

namespace {

// The whole of a small file (a /proc entry), or nothing.
std::optional<std::string> read_small(common::Files& files, const std::string& path, std::size_t limit) {
  auto opened = files.open(path, common::OpenMode::Read);
  if (!opened) return std::nullopt;
  // Only read: a failed close loses nothing.
  common::Closing closing{std::move(*opened)};
  std::string out;
  std::array<std::byte, 4096> block{};
  while (out.size() < limit) {
    auto got = closing.file->read(block);
    if (!got) return std::nullopt;
    if (*got == 0) break;
    out.append(reinterpret_cast<const char*>(block.data()), *got);
  }
  return out;
}

std::vector<std::string_view> split_at_zeros(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    std::size_t cut = text.find('\0');
    out.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return out;
}

std::string_view base_name(std::string_view path) {
  std::size_t cut = path.rfind('/');
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

ExecutableKind elf_kind(std::string_view header) {
  if (header.size() < 6 || header.substr(0, 4) != "\x7F" "ELF") return ExecutableKind::NotElf;
  // e_ident[EI_DATA]: 1 is little-endian, the only byte order FBB's files are known in.
  if (header[5] != 1) return ExecutableKind::OtherKind;
  switch (header[4]) {  // e_ident[EI_CLASS]
    case 1: return ExecutableKind::Bits32;
    case 2: return ExecutableKind::Bits64;
    default: return ExecutableKind::OtherKind;
  }
}

ExecutableKind executable_kind(common::Files& files, std::string_view path) {
  auto opened = files.open(path, common::OpenMode::Read);
  if (!opened) return ExecutableKind::Missing;
  common::Closing closing{std::move(*opened)};
  std::array<std::byte, 16> header{};
  std::size_t have = 0;
  while (have < header.size()) {
    auto got = closing.file->read(std::span<std::byte>(header).subspan(have));
    if (!got) return ExecutableKind::Missing;
    if (*got == 0) break;
    have += *got;
  }
  return elf_kind(std::string_view(reinterpret_cast<const char*>(header.data()), have));
}

std::optional<std::string> running_xfbbd(common::Files& files, std::string_view conf) {
  auto entries = files.find("/proc", "*");
  if (!entries) return std::nullopt;
  for (const common::DirEntry& e : *entries) {
    if (!e.is_directory || e.name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string proc = "/proc/" + e.name + "/";
    auto cmdline = read_small(files, proc + "cmdline", 64 * 1024);
    if (!cmdline) continue;
    const auto args = split_at_zeros(*cmdline);
    if (args.empty()) continue;
    std::optional<std::string> program;
    const std::string_view runs = base_name(args[0]);
    if (runs == "xfbbd") {
      // Under an emulator started by the kernel the executable is the
      // emulator: the name on the command line is the program's own.
      program = args[0][0] == '/' ? std::string(args[0]) : proc + "exe";
    } else if (runs.rfind("ld-", 0) == 0 || runs.rfind("qemu-", 0) == 0) {
      // A loader or an emulator started by hand: the program is among its arguments.
      for (std::size_t i = 1; i < args.size() && !program; ++i)
        if (base_name(args[i]) == "xfbbd" && args[i][0] == '/') program = std::string(args[i]);
    }
    if (!program) continue;
    auto environ = read_small(files, proc + "environ", 1024 * 1024);
    if (!environ) continue;
    std::string used(default_fbb_conf);
    for (std::string_view var : split_at_zeros(*environ))
      if (var.rfind("FBBCONF=", 0) == 0) used = std::string(var.substr(8));
    if (used == conf) return program;
  }
  return std::nullopt;
}

}  // namespace host
