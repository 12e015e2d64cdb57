// FBB's conventions for the programs it starts: exit codes and parameter words.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// A message filter's verdict, read by FBB from the exit code.
enum class Verdict : std::uint8_t { Accept = 0, Kill = 1, Archive = 2 };

// What an interactive service's exit code tells FBB.
enum class Service : std::uint8_t {
  Leave = 0,       // back to the BBS prompt
  Stay = 1,        // the user's next line starts the program again
  Disconnect = 2,  // output shown, then the user is disconnected
};

constexpr int to_int(Verdict v) { return static_cast<int>(v); }
constexpr int to_int(Service s) { return static_cast<int>(s); }

// The words FBB puts on a filter's command line: FILE TYPE SENDER RECIPIENT,
// then a fifth that xfbbd always passes as 0 (it is not the message number).
namespace filter_word {
inline constexpr std::size_t message_file = 1;
inline constexpr std::size_t type = 2;
inline constexpr std::size_t sender = 3;
inline constexpr std::size_t recipient = 4;
inline constexpr std::size_t number = 5;  // read by none of our filters
inline constexpr std::size_t minimum = 4;  // a filter is given at least four
}  // namespace filter_word

// The words FBB puts on a service's command line: CALL-SSID LEVEL FLAGS
// RECORD, then the user's words. From level 1 on the user's CR stays on the
// last word; the word rule (split at every byte of code 32 or less) drops it.
namespace service_word {
inline constexpr std::size_t call = 1;
inline constexpr std::size_t level = 2;
inline constexpr std::size_t flags = 3;
inline constexpr std::size_t record = 4;
inline constexpr std::size_t first_user_word = 5;
}  // namespace service_word

}  // namespace host
