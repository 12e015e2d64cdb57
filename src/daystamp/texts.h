// DAYSTAMP's fixed texts, every blank included.
#pragma once

#include <string_view>

namespace daystamp::texts {

inline constexpr std::string_view title = "DAYSTAMP v1.4 - Set the system date";

inline constexpr std::string_view today_lead = "Today's date is: ";
inline constexpr std::string_view usage = "Usage:  DAYSTAMP DD/MM/YY  or  YYMMDD";
inline constexpr std::string_view improper = "Date is in an improper format!";

// A field that cannot be read: the lead, the field as cut, the tail.
inline constexpr std::string_view month_error = "There is an error in the month (";
inline constexpr std::string_view day_error = "There is an error in the day (";
inline constexpr std::string_view year_error = "There is an error in the year (";
inline constexpr std::string_view error_tail = ")";

inline constexpr std::string_view month_range = "Month out of range!";
inline constexpr std::string_view day_range = "Day out of range!";
inline constexpr std::string_view year_range = "Year out of range!";

inline constexpr std::string_view after_lead = "Today's date is now: ";
// In place of the after-line when the clock did not take the date (one it
// refuses, or no right to set it), so that nobody takes the old date for a set one.
inline constexpr std::string_view not_set_lead = "The system date could not be set, today's date is still: ";

}  // namespace daystamp::texts
