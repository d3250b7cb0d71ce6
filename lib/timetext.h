// The date-and-time text of cover pages and notices.
#ifndef FAXGATE_LIB_TIMETEXT_H_
#define FAXGATE_LIB_TIMETEXT_H_

#include <ctime>
#include <string>

namespace faxgate {

// Style 0: "5 March 1996    14:07    " (day, month name, year, four blanks,
// hours and minutes, four blanks), from the local time now.
inline constexpr int kTimeStyleCover = 0;

// Writes the current local date and time in the given style into *out; any
// other style writes "Unknown time format". Returns 0.
int FormatNow(std::string* out, int style);

// The 24-character standard text of a local time, "Wed Jun 30 21:49:08 1993"
// (no line break).
std::string StandardTimeText(std::time_t t);

// "January" .. "December" for 1..12; "" for anything else.
const char* MonthName(int month);

}  // namespace faxgate

#endif  // FAXGATE_LIB_TIMETEXT_H_
