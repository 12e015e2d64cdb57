// MSGGATE's help as the tests expect it, byte for byte.
#pragma once

namespace msggate_expected {

inline constexpr const char* help_bytes =
    "MSGGATE v1.00 - Message restricter for FBB\r\n"
    "Accepts, kills or archives each message by the call signs of its sender\r\n"
    "and recipient, as listed in MSGGATE.CFG.\r\n"
    "\r\n"
    "This program is written for use with the MERAK BBS system, and is designed\r\n"
    "to be called as a message filter by that system.  It has been tested under\r\n"
    "FBB v5.14d, and found to work satisfactorily.\r\n";

}  // namespace msggate_expected
