// Where an FBB on Linux keeps its files, read from its configuration the way
// xfbbd reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/platform.h"

namespace host {

// The configuration xfbbd reads when FBBCONF is not set.
inline constexpr std::string_view default_fbb_conf = "/etc/ax25/fbb/fbb.conf";

// The directories our programs need, each as xfbbd forms it: the value as
// written (a missing key takes the package's default), with a closing "/"
// added where it has none.
struct FbbConfig {
  std::string file;    // the configuration that was read
  std::string config;  // `config`: langue.sys, lang/
  std::string data;    // `data`: inf.sys, yapplbl.dat
  std::string pg;      // `pg`: the PG programs
  std::string fdir;    // `fdir`: m_filter
  std::string yapp;    // `yapp`: the YAPP folder
  // `fbbdos`: FBB's drives A: to H:, each a Linux directory with a closing
  // "/", or empty where the configuration says `*`.
  std::vector<std::string> fbbdos;
};

// One `key = value` pair as xfbbd keeps it: the key cut to four characters.
struct FbbConfEntry {
  std::string key;
  std::string value;
  std::size_t line = 0;  // counted from 1
};

// The entries of a configuration text in file order. Lines as fgets gives
// them in a 256-byte buffer (a longer line goes on as a line of its own);
// blank lines and lines starting with `#` (after blanks) are skipped; the
// value is what follows `=` and the blanks after it, to the end of the line
// (a trailing CR and inline `#` included), or between the first `"` and the
// last one; no `=` gives an empty value.
std::vector<FbbConfEntry> parse_fbb_conf(std::string_view text);

// The value xfbbd uses for a key (compared on four characters, without regard
// to case): the last one written, else the package's default, else nothing.
std::optional<std::string> fbb_conf_value(const std::vector<FbbConfEntry>& entries,
                                          std::string_view key);

// The directories of a configuration text read from `file`.
FbbConfig fbb_config_from(std::string_view text, std::string file);

// FBB's configuration: FBBCONF when set (even empty), else the default file.
// Nothing when it cannot be read, or when one of its directories is longer
// than the 80 characters xfbbd keeps: no FBB found. Never fails otherwise.
// A directory whose value ends in a CR (a configuration saved with DOS line
// ends) is taken as xfbbd takes it, CR and all, and a hint names the line.
std::optional<FbbConfig> find_fbb(common::Environment& environment, common::Files& files);

// The configuration find_fbb tries, as a sysop should read it in a hint:
// "/etc/ax25/fbb/fbb.conf", "/srv/fbb.conf (FBBCONF)", or that FBBCONF is empty.
std::string fbb_conf_tried(common::Environment& environment);

}  // namespace host
