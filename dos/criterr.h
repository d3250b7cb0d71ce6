// The critical-error hook.
//
// A DOS critical error is a device error. Here a read or write that fails
// with EIO is handed to the installed handler with the DOS device error word:
// Retry repeats the call, Fail returns the error to the caller. With no
// handler installed the answer is Fail.
#ifndef FAXGATE_DOS_CRITERR_H_
#define FAXGATE_DOS_CRITERR_H_

#include <cstdint>

namespace dos {

enum class CritAction { kRetry, kFail };

struct CritError {
  // The DOS device error word: low byte the drive number (0 = A:), bit 8 set
  // for a write, bit 15 set when the error is not a disk's (device unknown).
  uint16_t device_word = 0;
  // The DOS error code of the failure (0x0C general failure for EIO).
  uint16_t error_code = 0x0C;
};

using CritHandler = CritAction (*)(const CritError& error);

// Installs handler (nullptr: none); returns the one it replaces.
CritHandler SetCriticalErrorHandler(CritHandler handler);

// Called by the file services when a call failed with EIO; drive is -1 when
// unknown. Returns the handler's answer (kFail when none is installed).
CritAction RaiseCriticalError(int drive, bool writing);

}  // namespace dos

#endif  // FAXGATE_DOS_CRITERR_H_
