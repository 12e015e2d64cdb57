// PARTGRAB's fixed texts.
#pragma once

#include <array>
#include <string_view>

namespace partgrab::texts {

// A blank, then go_: how 7PLUS begins a part and its error, correction and
// information files. Compared with a line's first four characters upper-cased.
inline constexpr std::string_view marker = " GO_";

// Started without a directory, so it is taken from the current directory.
inline constexpr std::string_view command_interpreter = "COMMAND.COM";
// The message file's name follows, exactly as it was given.
inline constexpr std::string_view command_tail = "/C EXTRACT ";

inline constexpr std::array<std::string_view, 3> title = {
    "PARTGRAB v1.00 - 7+ message extracter for FBB",
    "Looks for 7+ file parts in a message and hands the message to the",
    "sysop's batch file EXTRACT.BAT.",
};

// The program's own path goes between these two.
inline constexpr std::string_view syntax_before = "Syntax:  ";
inline constexpr std::string_view syntax_after = " file comment";

inline constexpr std::array<std::string_view, 2> where = {
    "  where  file     is the required file specification,",
    "    and  comment  is any additional text on the line.",
};

inline constexpr std::array<std::string_view, 5> about = {
    "This program is a  message filter,  designed to be used with the MERAK BBS",
    "system,  which searches the specified  message for any 7+ style file parts",
    "and,  if any are found,  calls an external batch file,  .\\EXTRACT.BAT,  to",
    "extract them.  It also extracts any and all associated information,  error",
    "or correction files.",
};

inline constexpr std::array<std::string_view, 2> parameters = {
    "It needs only one parameter,  which is the  specification of the file that",
    "contains the specified message.  Any additional parameters are ignored.",
};

}  // namespace partgrab::texts
