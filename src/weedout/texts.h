// WEEDOUT's fixed texts and exit codes, in the order the run writes them.
#pragma once

#include <array>
#include <string_view>

namespace weedout::texts {

// Supplies the wording and exit numbers of a run as compile-time constants. Many texts are
// fragments: the caller writes one, then a path, count, date or PID, then the next, so their
// leading and trailing spaces, brackets and quotes are part of the contract between neighbours.
// The ERROR numbers are typed into the texts and correspond by hand to the values of Exit, so the
// two must change together.
inline constexpr std::string_view setup_file = "INIT.SRV";  // SETUPFILE
inline constexpr std::string_view list_name = "INF.SYS";
inline constexpr std::string_view new_name = "INF.$$$";
inline constexpr std::string_view old_name = "INF.OLD";
inline constexpr std::string_view bak_name = "INF.BAK";

// The line count is part of the type: a fourth line does not compile until the 3 is raised, while
// dropping one without lowering it leaves an empty view at the end.
inline constexpr std::array<std::string_view, 3> title = {
    "WEEDOUT v1.04 - User list sorter for the FBB BBS",
    "Sorts INF.SYS by call sign, purges the users who have not connected for",
    "the given number of weeks and keeps the two previous lists.",
};

// HELP: six groups, an empty line between each group and the next.
inline constexpr std::array<std::array<std::string_view, 3>, 6> help = {{
    {"Syntax:  WEEDOUT weeks"},
    {"  where  weeks   is the number of weeks during which a user must have made",
     "                 a connection to this system to remain in the user list."},
    {"This program should be installed into the batch file  controlling your FBB",
     "system, immediately after the point where it sorts HROUTE.SYS by inserting",
     "the following two lines:"},
    {"    ECHO Sorting the user list.", "    WEEDOUT 13"},
    {"This pair of commands will ensure that only  users who have been connected",
     "to your BBS during the last 13 weeks will remain in your user list."},
    {"If an error occurs,  this program returns with ErrorLevel set to the error",
     "number, otherwise ErrorLevel is set to 0."},
}};

inline constexpr std::string_view calculating = "Calculating earliest valid date: ";
inline constexpr std::string_view locating = "Locating user list: ";
inline constexpr std::string_view found = " Found.";
inline constexpr std::string_view opening = "Opening current user list: ";
inline constexpr std::string_view reading = "Reading and sorting the user records:";
inline constexpr std::string_view pass_indent = "   ";
inline constexpr std::string_view done = " Done.";
inline constexpr std::string_view statistics = "User maintenance statistics:";
// The leading space sets the text off from a count padded by right9(): 42 comes out as seven
// spaces and "42", then this.
inline constexpr std::string_view active = " active user records found.";
inline constexpr std::string_view purged = " outdated user records purged.";
inline constexpr std::string_view erased = " dead user records erased.";
// Nine bytes, as wide as a right9() count, so the line spans the column of figures. 0xCD is the
// double line of code page 437 and not valid UTF-8 by itself. A hex escape swallows any hex digits
// behind it, so text starting with one needs a literal of its own.
inline constexpr std::string_view rule = "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD";  // ═════════
inline constexpr std::string_view total = " total user records processed.";
inline constexpr std::string_view creating = "Opening the new user list file: ";
inline constexpr std::string_view writing = "Writing out the sorted user records:";
inline constexpr std::string_view written = " user records written.";
inline constexpr std::string_view closing = "Closing files: ";
inline constexpr std::string_view renaming = "Renaming files: ";
// Unlike `done` it has no leading space, because `renaming` already ends in one.
inline constexpr std::string_view renamed = "Done.";
inline constexpr std::string_view finished = "Finished.";
inline constexpr std::string_view ok = "OK.";
inline constexpr std::string_view failed = "FAILED.";
inline constexpr std::string_view failure = "FAILURE.";  // the read fault says it this way

inline constexpr std::string_view error1 = "ERROR 1: Configuration file missing.";
inline constexpr std::string_view error2 = "ERROR 2: Can't open ";
inline constexpr std::string_view error3 = "ERROR 3: Read fault reading ";
inline constexpr std::string_view error4 = "ERROR 4: Can't create ";
inline constexpr std::string_view error5 = "ERROR 5: Can't close files.";
// The limit matches leap() in user_data.cpp, which takes every fourth year: it would count 2100 as
// a leap year, putting dates from March 2100 on one day too far.
inline constexpr std::string_view error7 = "ERROR 7: This program can't work after December 31st AD 2099.";
inline constexpr std::string_view error8 = "ERROR 8: Can't rename files.";
inline constexpr std::string_view error9 = "ERROR 9: Not enough memory for the user list.";
inline constexpr std::string_view error10 = "ERROR 10: Can't tell the record layout of ";
// A list that a running xfbbd holds: "ERROR 11: ... (PID 812) ...".
inline constexpr std::string_view error11 = "ERROR 11: FBB is running on this user list (xfbbd, PID ";
inline constexpr std::string_view error11_unknown = "ERROR 11: Can't tell which user list FBB uses (xfbbd, PID ";
// Closes the bracket that either ERROR 11 text opens: "(xfbbd, PID ", then 812, then this.
inline constexpr std::string_view stop_fbb = "). Stop FBB first. Nothing changed.";
inline constexpr std::string_view error12 = "ERROR 12: Another WEEDOUT is at work on this user list. Nothing changed.";

// The options, beside --help and --version.
inline constexpr std::string_view dry_run_option = "--dry-run";
inline constexpr std::string_view keep_flagged_option = "--keep-flagged";
// The purged users: on standard error after a run, on the report in a dry run.
inline constexpr std::string_view purged_user = "purged ";
inline constexpr std::string_view would_purge = "Would purge ";
inline constexpr std::string_view last_connected = ", last connected ";
// Takes the place of a date: date_of(0) would give 1970-01-01, which reads like a real connection.
inline constexpr std::string_view never_connected = ", never connected";
// Leaves its bracket open; the record number and the closing bracket have to follow.
inline constexpr std::string_view record_no = " (record ";
inline constexpr std::string_view dry_run_done = "Dry run: nothing written, created or renamed.";
inline constexpr std::string_view taken_over = "INF.$$$ was taken by another program before it could replace INF.SYS; "
                                               "INF.SYS is as it was";

// Without INIT.SRV: the user list is in the `data` directory of FBB's configuration.
inline constexpr std::string_view data_in = ": data = ";

// The settings that state a list's layout (besides FBB_WORD_SIZE, FBB's own),
// and what the reports say of layouts: each named by the builds that write it.
inline constexpr std::string_view layout_setting = "WEEDOUT_LAYOUT";
// Happens at multiples of 6840 bytes, which are 19 records of 360 or 18 of 380, so the length
// cannot decide.
inline constexpr std::string_view both_fit =
    "Its length fits 360-byte (DOS; 32-bit FBB: i386, armhf) and 380-byte (64-bit FBB: amd64, arm64) records alike, "
    "and its records do not tell.";
// For example, 760 bytes are two records of 380, but also two of 360 and 40 bytes of a third.
inline constexpr std::string_view dos_cut_short =
    "Its length fits 380-byte (64-bit FBB: amd64, arm64) records alone, but its records are 360-byte (DOS; 32-bit FBB: "
    "i386, armhf) ones, the last one incomplete.";
inline constexpr std::string_view bad_word_size = "FBB_WORD_SIZE must be 32 or 64, not \"";
inline constexpr std::string_view bad_setting = "WEEDOUT_LAYOUT must be 360 or 380, not \"";
inline constexpr std::string_view disagree = " disagree.";
inline constexpr std::string_view state_it =
    "Set FBB_WORD_SIZE=32 (DOS; 32-bit FBB: i386, armhf) or FBB_WORD_SIZE=64 (64-bit FBB: amd64, arm64). Nothing changed.";
// A stated layout that the records contradict: "<setting> states" ...
inline constexpr std::string_view states = " states ";
inline constexpr std::string_view name_32 = "360-byte (DOS; 32-bit FBB: i386, armhf)";
inline constexpr std::string_view name_64 = "380-byte (64-bit FBB: amd64, arm64)";
// Joins the two layout names: "FBB_WORD_SIZE=64 states", `name_64`, this, `name_32`, `ones`.
inline constexpr std::string_view records_but = " records, but its records are ";
inline constexpr std::string_view ones = " ones.";
inline constexpr std::string_view remove_it = "Its records tell the layout: remove the setting. Nothing changed.";
// After ERROR 3 when the list ends in an incomplete record.
inline constexpr std::string_view size_cause = "Its length of ";
// For example, 1000 bytes leave 280 over at 360 and 240 over at 380.
inline constexpr std::string_view size_cause_any =
    " bytes is no whole number of 360-byte (DOS; 32-bit FBB) or 380-byte (64-bit FBB) user records.";
// With a stated layout only that size counts: 720 bytes are two records of 360, yet no whole
// number of 380 under FBB_WORD_SIZE=64.
inline constexpr std::string_view size_cause_set_lead = " bytes is no whole number of ";
inline constexpr std::string_view size_cause_set = "-byte user records (";
inline constexpr std::string_view size_cause_set_end = ").";
// Zero divides evenly by both sizes, so a remainder test does not notice an empty list.
// ListFile::length also uses 0 for an unknown size.
inline constexpr std::string_view empty_cause = "The list is empty: it holds no user records.";

// The ErrorLevel the batch file sees.
enum class Exit : int {
  // The stages return std::optional<Exit>, where having a value ends the run; test for the value,
  // since one holding Finished still means stop.
  Finished = 0,
  NoConfig = 1,
  CantOpen = 2,
  ReadFault = 3,
  CantCreate = 4,
  CantClose = 5,
  // No ERROR text above carries this number: they go from 5 to 7.
  BadWeeks = 6,
  After2099 = 7,
  CantRename = 8,
  NoMemory = 9,
  UnknownLayout = 10,
  LiveList = 11,
  Busy = 12,
};

// A scoped enum does not convert to int by itself. Keep the values below 256: POSIX systems pass
// on only the low eight bits, so 256 would look like success.
constexpr int to_int(Exit e) { return static_cast<int>(e); }

}  // namespace weedout::texts
