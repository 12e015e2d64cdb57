// TALIX's fixed texts, in Dutch, every blank included.
#pragma once

#include <string_view>

namespace talix::texts {

inline constexpr std::string_view list_name = "TALIX.TXT";
// Holds the help in sections headed by "@" and a key character, which show_section prints.
inline constexpr std::string_view help_name = "TALIX.CFG";

// A missing data file. The call list's line begins with the stars twice, the
// help file's with the stars and two blanks.
inline constexpr std::string_view stars = "*** ";
inline constexpr std::string_view list_missing_lead = "*** File : ";
inline constexpr std::string_view help_missing_lead = " File : ";
// The leading blank parts it from the file name: "*** *** File : TALIX.TXT niet gevonden!".
inline constexpr std::string_view not_found_tail = " niet gevonden!";
inline constexpr std::string_view warn_sysop = "Ik kan niet zonder deze, waarschuw de Sysop !!";

inline constexpr std::string_view hello = "Hallo  ";
// Follows the call sign directly: "Hallo  AB1CD OM welkom bij TALIX Calllijst".
inline constexpr std::string_view welcome_tail = " OM welkom bij TALIX Calllijst";
inline constexpr std::string_view help_hint = "Type ?(enter) geeft u een helpscherm te zien.    ";

// The letters repeat the cases of the switch in dispatch, so a new command has to be added in
// both. The "." has no case there and just brings the prompt back.
inline constexpr std::string_view prompt = "TALIX Lijst: (.A,B,C,F,L,N,@,V,?. )  OK ";
inline constexpr std::string_view prompt_tail = " >";

// With its own blank behind that of the stars, the line reads "***  Oeps..?".
inline constexpr std::string_view empty_line = " Oeps..?";

// The searches' usage texts: first for a letter alone (or one character
// after it), then for a letter not followed by a blank.
inline constexpr std::string_view call_usage_short = "Oeps foutje, voor Call info type.   C ";
// The closing blank matters, since the user's call sign is put right behind it.
inline constexpr std::string_view call_usage_glued = "Oeps foutje, type :   C ";
// From here on the usage texts hold a complete example and get no call sign.
inline constexpr std::string_view name_usage_short = "Oeps foutje, type : N voornaam. ";
inline constexpr std::string_view name_usage_glued = "Oeps foutje, type : N voornaam.";
inline constexpr std::string_view place_usage_short = "Oeps foutje type: A Woonplaats.";
inline constexpr std::string_view place_usage_glued = "Oeps foutje type: A Woonplaats";
inline constexpr std::string_view locator_usage_short = "Oeps foutje, type: L JO21FW .  ";
inline constexpr std::string_view locator_usage_glued = "Oeps foutje, type: L JO21FW . ";
inline constexpr std::string_view bbs_usage_short = "Oeps foutje, type : @ NLBBSX . ";
inline constexpr std::string_view bbs_usage_glued = "Verkeert CMD, type : @ NLBBSX ";

// Stands behind the user's own call sign, not the one asked for: "*** AB1CD Oeps da's een
// onbekende call .  .".
inline constexpr std::string_view bad_call = " Oeps da's een onbekende call .  .";

inline constexpr std::string_view unknown = "Onbekend. ";

// Placeholders for empty fields of a call-list line.
inline constexpr std::string_view not_given = "Ikke opgeven";
// Six characters, within the seven that ListEntry has for lokator.
inline constexpr std::string_view no_locator = "??????";
inline constexpr std::string_view no_call = "Unknow";
inline constexpr std::string_view no_address = "Uknown       ";

// The same two letters a user may type before a locator, which without_lead drops from the key.
inline constexpr std::string_view locator_lead = "JO";
inline constexpr std::string_view bbs_lead = "NL";
inline constexpr std::string_view address_lead = "27.137.";
inline constexpr std::string_view node_lead = "NL";

// The printed entry.
inline constexpr std::string_view call_label = "Call : ";
inline constexpr std::string_view name_label = "Naam: ";
inline constexpr std::string_view place_label = "Adresse: ";
// Differs from place_label only by the blank in front.
inline constexpr std::string_view short_place_label = " Adresse: ";
inline constexpr std::string_view bbs_label = "@bbs : ";
// The leading blanks belong to the text; trimming them would move the label to the left.
inline constexpr std::string_view locator_label = "                   Lokator: ";
inline constexpr std::string_view address_label = "IpAdr: ";
inline constexpr std::string_view node_label = "            Node   : ";
inline constexpr std::string_view info_label = "Info : ";

inline constexpr std::string_view leave_lead = "Yodie  ";
// The blanks on both sides frame the call sign: "Yodie  AB1CD  U bent terug in de BBS.".
inline constexpr std::string_view leave_tail = "  U bent terug in de BBS.";

inline constexpr std::string_view version_lead = "Datumvan TALIX ";
inline constexpr std::string_view version = "Version 1.00A 17/01-1994";
inline constexpr std::string_view credits = "Programma: het sysopkit-team, Nederlandse teksten: het sysopkit-team";
// cmd_version puts a blank line after this, so the date stands on a line of its own.
inline constexpr std::string_view list_date_lead = "De aktuele TALIX Data lijst is van :";

}  // namespace talix::texts
