/*
 * Keeps one note for the whole process; each new failure overwrites it, so readers get the latest.
 */
#include "dos/last_failure.h"

#include <cerrno>

#include "dos/syserror.h"

namespace dos {

namespace {

std::string& Note() {
  static std::string note;
  return note;
}

}  // namespace

void ClearLastFailure() { Note().clear(); }

std::string LastFailureText() { return Note(); }

void NoteFailure(std::string_view what, std::string_view path, bool with_system_error) {
  // Taken first, since building the strings below may change errno.
  const int error = errno;
  std::string text = std::string(what) + " " + std::string(path);
  if (with_system_error) text += ": " + ErrorText(error);
  Note() = std::move(text);
  errno = error;
}

}  // namespace dos
