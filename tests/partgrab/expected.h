// PARTGRAB's help as the tests expect it, byte for byte, for a given program path.
#pragma once

#include <string>
#include <string_view>

namespace partgrab_expected {

// Builds the expected help text around the given path, which goes in unchanged after "Syntax:  ",
// so the caller must pass it exactly as the program prints it. The compiler joins neighbouring
// literals before any + is applied. The first group is wrapped in std::string because two literals
// can't be added to each other. Lines end in CR LF, the last one included.
inline std::string help_bytes(std::string_view program_path) {
  return std::string(
    "PARTGRAB v1.00 - 7+ message extracter for FBB\r\n"
    "Looks for 7+ file parts in a message and hands the message to the\r\n"
    "sysop's batch file EXTRACT.BAT.\r\n"
    "\r\n") +
         "Syntax:  " + std::string(program_path) + " file comment\r\n" +
    "\r\n"
    "  where  file     is the required file specification,\r\n"
    "    and  comment  is any additional text on the line.\r\n"
    "\r\n"
    "This program is a  message filter,  designed to be used with the MERAK BBS\r\n"
    "system,  which searches the specified  message for any 7+ style file parts\r\n"
    "and,  if any are found,  calls an external batch file,  .\\EXTRACT.BAT,  to\r\n"
    "extract them.  It also extracts any and all associated information,  error\r\n"
    "or correction files.\r\n"
    "\r\n"
    "It needs only one parameter,  which is the  specification of the file that\r\n"
    "contains the specified message.  Any additional parameters are ignored.\r\n";
}

}  // namespace partgrab_expected
