// COMMAND.COM's "/C NAME ARGUMENT": which batch file a started program names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

struct BatchCall {
  std::string file;                     // NAME, with ".BAT" added when it has no extension
  std::optional<std::string> argument;  // everything after the blank after NAME, unparsed
};

// The one call the real shell runs: `program` is COMMAND.COM (any case) and
// `tail` is "/C NAME" or "/C NAME ARGUMENT". NAME is a name only: a path, or
// anything else, is no call.
std::optional<BatchCall> parse_batch_call(std::string_view program, std::string_view tail);

}  // namespace common
