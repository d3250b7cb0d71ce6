// The last system error: its number, and its text as the run-time library
// gives it.
#ifndef FAXGATE_DOS_SYSERROR_H_
#define FAXGATE_DOS_SYSERROR_H_

#include <string>

namespace dos {

// The text for an error number; "Unknown error" when there is none.
std::string ErrorText(int error);

// The text for the current errno.
std::string LastErrorText();

// The error number (errno) the last failed system call left.
[[nodiscard]] int LastErrorNumber();

}  // namespace dos

#endif  // FAXGATE_DOS_SYSERROR_H_
