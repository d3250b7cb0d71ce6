/*
 * Holds one process-wide handler for device errors and asks it whether a failed call is repeated.
 * RaiseCriticalError builds the error word and calls the handler directly, so the file service
 * waits for its answer.
 */
#include "dos/criterr.h"

namespace dos {

namespace {

CritHandler g_handler = nullptr;

constexpr uint16_t kWriteBit = 0x0100;
constexpr uint16_t kNotDiskBit = 0x8000;
constexpr uint16_t kGeneralFailure = 0x0C;

}  // namespace

CritHandler SetCriticalErrorHandler(CritHandler handler) {
  CritHandler old = g_handler;
  g_handler = handler;
  // Returning the old handler lets a caller put it back later.
  return old;
}

CritAction RaiseCriticalError(int drive, bool writing) {
  if (g_handler == nullptr) return CritAction::kFail;
  CritError error;
  error.device_word = writing ? kWriteBit : 0;
  // A write on C: gives 0x0102; a read on an unknown drive gives 0x8000.
  if (drive >= 0 && drive < 26) {  // A: .. Z:
    error.device_word |= static_cast<uint16_t>(drive);
  } else {
    error.device_word |= kNotDiskBit;
  }
  error.error_code = kGeneralFailure;
  return g_handler(error);
}

}  // namespace dos
