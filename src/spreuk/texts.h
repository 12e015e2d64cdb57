// DEDEZO's fixed texts and files, in Dutch, as code page 437 bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace spreuk::texts {

// The files on a DOS tree, drive C mapped.
inline constexpr std::string_view list_path = "C:\\FBB\\SPREUKEN.TXT";
inline constexpr std::string_view language_path = "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.ENT";
// The new language text is written here in full, then renamed over the old one.
inline constexpr std::string_view new_language_path = "C:\\FBB\\SYSTEM\\LANG\\NEDERLAN.$$$";

// The same files below FBB on Linux's `config` directory, in its lower case:
// xfbbd opens lang/nederlan.ent by that name, so a first run must create it so.
inline constexpr std::string_view fbb_list_name = "spreuken.txt";
inline constexpr std::string_view fbb_language_name = "lang/nederlan.ent";
inline constexpr std::string_view fbb_new_language_name = "lang/nederlan.$$$";

inline constexpr std::size_t record_size = 60;

// A language text that DEDEZO did not write is kept as NEDERLAN.001 to
// NEDERLAN.999 before it is replaced.
inline constexpr int kept_copies = 999;

// The line in front of the saying. "$W" at its end is FBB's own token.
inline constexpr std::string_view heading =
    "\xC4\xC4\xCD "                          // ──═
    "Spreuk van het uur, "
    "\xCD"                                   // ═
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"  // ─ × 16
    " \xC4\xC4 \xC4 "                        // ── ─
    "\xF9  \xF9  \xFA   \xFA"                // ∙  ∙  ·   ·
    "$W";
static_assert(heading.size() == record_size);

inline constexpr std::string_view title = "DEDEZO V1.01 - Spreuk van het uur voor FBB";
inline constexpr std::string_view done = "\xFE Nieuwe Spreuk is aangemaakt.........";  // ■

// The error screen.
inline constexpr std::string_view error_rule =
    "\xC4\xC4\xCD "                          // ──═
    "ERROR "
    "\xCD"                                   // ═
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"  // ─ × 35
    " \xC4\xC4 \xC4 "                        // ── ─
    "\xF9  \xF9  \xFA  \xFA";                // ∙  ∙  ·  ·
static_assert(error_rule.size() == 62);
inline constexpr std::string_view check_files = "Controleer dat alle files in de juist directory's staan";

// The same code after the saying and after the error screen: a batch file
// cannot tell them apart.
enum class Exit : int { Finished = 0 };
constexpr int to_int(Exit e) { return static_cast<int>(e); }

}  // namespace spreuk::texts
