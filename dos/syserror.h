// The last system error: the one place above the host where its number is
// read or set, and its text.
//
// A failed call of the layer leaves its cause here (the host's errno). Code
// above dos/ reads it only through these helpers, at once after the failed
// call, and keeps it in a Result (lib/result.h) when it must travel.
#ifndef FAXGATE_DOS_SYSERROR_H_
#define FAXGATE_DOS_SYSERROR_H_

#include <string>

namespace dos {

// The causes that callers above the layer act on.
enum class ErrorKind {
  kNone,
  kNotFound,     // no such file or directory
  kExists,       // the target is there already
  kNoDevice,     // no such drive
  kCrossDevice,  // a rename across devices
  kWouldBlock,   // a lock that is held elsewhere
  kTooLarge,     // a file longer than the reader takes
  kOther,
};

// The number of the last system error, 0 when none is recorded.
int LastError();
// Records an error number: one put back after a clean-up call, or 0 before
// a call whose failure must be told from an earlier one.
void SetLastError(int error);
// The cause of the last system error, and the number for a cause.
ErrorKind LastErrorKind();
int ErrorNumber(ErrorKind kind);
// Records the cause of a failure the layer above found without a system
// call (a missing file, no such drive), so that its text names it.
void SetLastErrorKind(ErrorKind kind);

// The text for an error number; "Unknown error" when there is none.
std::string ErrorText(int error);

// The text for the last system error.
std::string LastErrorText();

}  // namespace dos

#endif  // FAXGATE_DOS_SYSERROR_H_
