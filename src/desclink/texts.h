// DESCLINK's fixed texts (Dutch, code page 437) and exit codes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace desclink {

// The exit codes a batch file can test.
enum class Exit : int {
  Done = 0,         // the run went through, also when no label was written
  IoFailed = 1,     // a file operation failed and was reported
  NoDescript = 2,   // no DESCRIPT.ION: the usage text was shown
};
constexpr int to_int(Exit e) { return static_cast<int>(e); }

}  // namespace desclink

namespace desclink::texts {

inline constexpr std::string_view descript_name = "DESCRIPT.ION";
inline constexpr std::string_view label_name = "YAPPLBL.SYS";

// One full screen row, so that the rule below it takes the second row.
inline constexpr std::string_view title =
    " DESCLINK v1.01b - YAPP label hulpprogramma voor FBB          door sysopkit     ";
static_assert(title.size() == 80);
inline constexpr char rule_char = '\xC4';  // ─
inline constexpr int rule_width = 80;
// The text window's width: DESCLINK's own messages break at blanks to fit it.
inline constexpr std::size_t screen_width = 80;

inline constexpr std::string_view not_found = " niet gevonden.";
inline constexpr std::array<std::string_view, 11> usage = {
    "",
    " Gebruik 'em zo : ",
    "",
    "                    DESCLINK c:\\fbb\\users\\packet",
    "",
    "De 4DOS omschrijvingen worden dan aan het bestand YAPPLBL.SYS",
    "toegevoegd in de directory waar DESCLINK.EXE zich bevind.",
    "Plaats DESCLINK.EXE in de FBB\\SYSTEM directory en start hem vanuit",
    "de directory waarvan de omschrijvingen moeten worden toegevoegd,",
    "of gebruik een batch-bestand.",
    "",
};
inline constexpr int usage_pause_ms = 500;

// A hint on standard error behind the usage text, where DESCRIPT.ION is there
// but cannot be opened for writing because its file system is read-only.
inline constexpr std::string_view read_only_file_system =
    " is er wel, maar het bestandssysteem is alleen-lezen (read-only): DESCLINK opent het ook om te schrijven.";

inline constexpr std::string_view placed_in = "4DOS omschrijvingen geplaatst in ";

// FBB on Linux: a file area that no FBB drive holds, and an installed copy
// that finds neither a label file beside it nor an FBB.
inline constexpr std::string_view outside_drives = " ligt niet op een FBB drive (fbbdos in ";
inline constexpr std::string_view nothing_written = "Er is niets geschreven in ";
inline constexpr std::string_view path_too_long = "  (pad te lang voor FBB, geen label)";
inline constexpr std::string_view no_label_file = "Geen YAPPLBL.SYS in ";
inline constexpr std::string_view no_fbb = "en geen FBB configuratie in ";
inline constexpr std::string_view nothing_created = "Er is niets aangemaakt.";

// Another run still at work on the label file after the wait.
inline constexpr std::string_view other_run = "Een andere DESCLINK werkt na ";
inline constexpr std::string_view seconds_still_at = " seconden nog aan ";

// FBB on Linux: which of FBB's two label layouts yapplbl.dat takes.
inline constexpr std::string_view not_a_label_file = " is geen FBB labelbestand: ";
inline constexpr std::string_view no_whole_records =
    " bytes zijn geen hele records van 160 bytes (32-bits FBB) of 168 bytes (64-bits FBB).";
inline constexpr std::string_view cannot_tell_from = "Aan ";
inline constexpr std::string_view cannot_tell_which = " is niet te zien of het van een 32-bits of een 64-bits FBB is.";
inline constexpr std::string_view no_word_size = " is geen woordgrootte van FBB (32 of 64).";
inline constexpr std::string_view does_not_match = " klopt niet met ";
inline constexpr std::string_view the_running_xfbbd = "de draaiende xfbbd ";
inline constexpr std::string_view that_is = ": dat is een ";
inline constexpr std::string_view bit_fbb = "-bits FBB.";
inline constexpr std::string_view exe_missing = " is er niet of is niet te lezen";
inline constexpr std::string_view exe_not_elf = " is geen ELF programma";
inline constexpr std::string_view exe_other_kind = " is geen 32- of 64-bits little-endian programma";
inline constexpr std::string_view no_word_size_from_exe = ": de woordgrootte van FBB is niet te bepalen.";
inline constexpr std::string_view no_installation = "Niet te bepalen voor welke FBB de labels zijn: ";
inline constexpr std::string_view is_empty_and = " is leeg, er is geen ";
inline constexpr std::string_view and_no_setting = " en FBB_WORD_SIZE (32 of 64) is niet gezet.";

// The label's fixed middle: origin, the station call sign with SSID, and flags.
inline constexpr std::string_view label_fixed = " 0 Console  QX7ZJW-0  09 ";
static_assert(label_fixed.size() == 25);

// The error report.
inline constexpr std::string_view last_file = "Laatst aangeroepen bestand: ";
inline constexpr std::string_view enter_prompt = "<Enter>";
inline constexpr int enter_wait_seconds = 60;
inline constexpr std::string_view unknown_error = "* raadpleeg de programmeur! *";

struct ErrorText {
  int code;
  std::string_view text;
};
// By result code: DOS's numbers, the file layer's own (100 to 105), and 150
// plus the critical-error code for a hardware error.
inline constexpr std::array<ErrorText, 17> error_texts = {{
    {2, "Bestand niet gevonden"},
    {3, "Path niet gevonden"},
    {4, "Teveel bestanden geopend"},
    {5, "Toegang tot bestand geweigerd"},
    {15, "Ongeldige drive-nummer"},
    {17, "Kan niet renamen naar een andere drive"},
    {100, "Fout bij lezen van schijf"},
    {101, "Fout bij schrijven naar schijf"},
    {103, "Bestand niet open"},
    {104, "Bestand niet voor lezen geopend"},
    {105, "Bestand niet voor schrijven geopend"},
    {150, "Diskette is tegen schrijven beveiligd"},
    {152, "Drive niet gebruiksklaar"},
    {154, "Fout bij lezen schijf"},
    {156, "Disk zoekfout"},
    {158, "Sector niet gevonden"},
    {162, "Hardware(disk)-fout"},
}};

}  // namespace desclink::texts
