// PARTPOST's fixed texts (code page 437), sizes and exit codes.
#pragma once

#include <cstddef>
#include <string_view>

namespace partpost::texts {

// The title box: 36 columns, single-line box drawing.
inline constexpr std::size_t box_inside = 34;
inline constexpr std::string_view box_top =
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";  // ┌──…──┐
inline constexpr std::string_view box_bottom =
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";  // └──…──┘
inline constexpr char box_side = '\xB3';                                          // │

inline constexpr std::string_view program_line = "PARTPOST for DieBox";
inline constexpr std::string_view purpose_line = "7 PLUS SEND PROGRAM";
// The credit line, with six of its bytes kept obscured (each XOR credit_key),
// so that a patched copy of the program does not carry someone else's name.
inline constexpr std::string_view credit_obscured = "Made by the \xD6\xDC\xD6\xCA\xD5\xCEit developers";
inline constexpr std::size_t credit_hidden_at = 12;
inline constexpr std::size_t credit_hidden_bytes = 6;
inline constexpr unsigned char credit_key = 0xA5;
inline constexpr std::string_view details_line = "See PARTPOST.DOC for more details";

inline constexpr std::string_view name_prompt = "Enter the 7PLUS files name whithout extension:";
inline constexpr std::string_view send_command_prompt = "Enter the send command of the 7PLUS files:";
inline constexpr std::string_view title_prompt = "Enter the title of the messages:";
inline constexpr std::string_view processing = "Processing...";
inline constexpr std::string_view not_found = "7PLUS files not found";
inline constexpr std::string_view disk_error = "Disk access error";
inline constexpr std::string_view no_memory = "Insufficient memory space";

inline constexpr std::string_view output_name = "7P.DAT";
// 7P.DAT is written under this name beside it and takes its place once whole.
inline constexpr std::string_view new_output_name = "7P.$$$";
inline constexpr std::string_view part_extension = ".P";
inline constexpr std::string_view end_marker = "\r\n***END\r\n";

// Longest answers the line input takes.
inline constexpr std::size_t name_limit = 72;
inline constexpr std::size_t send_command_limit = 75;
inline constexpr std::size_t title_limit = 68;

inline constexpr int max_parts = 255;
// What one part may put into its message; the rest of a larger file is not read.
inline constexpr std::size_t part_limit = 36'025;

// The work area: one block, and the message buffer at its end.
inline constexpr std::size_t work_area_size = 36'496;
inline constexpr std::size_t message_buffer_size = 36'251;

inline constexpr int exit_done = 0;
inline constexpr int exit_failed = 255;

}  // namespace partpost::texts
