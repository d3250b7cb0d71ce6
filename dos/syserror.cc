/*
 * Maps errno to ErrorKind and back through one table, so the two directions cannot disagree, and
 * turns error numbers into text.
 */
#include "dos/syserror.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace dos {

namespace {

struct KindNumber {
  ErrorKind kind;
  int number;
};

constexpr KindNumber kKinds[] = {
    {ErrorKind::kNone, 0},         {ErrorKind::kNotFound, ENOENT},
    {ErrorKind::kExists, EEXIST},  {ErrorKind::kNoDevice, ENODEV},
    {ErrorKind::kCrossDevice, EXDEV}, {ErrorKind::kWouldBlock, EWOULDBLOCK},
    {ErrorKind::kTooLarge, EFBIG},
};

}  // namespace

int LastError() { return errno; }

void SetLastError(int error) { errno = error; }

ErrorKind LastErrorKind() {
  for (const KindNumber& k : kKinds)
    if (k.number == errno) return k.kind;
  // A number without a row, such as EACCES, ends here.
  return ErrorKind::kOther;
}

int ErrorNumber(ErrorKind kind) {
  for (const KindNumber& k : kKinds)
    if (k.kind == kind) return k.number;
  // kOther has no row, so it becomes EIO; EIO has none either and reads back as kOther.
  return EIO;
}

void SetLastErrorKind(ErrorKind kind) { errno = ErrorNumber(kind); }

std::string ErrorText(int error) {
  // glibc names unknown numbers "Unknown error N"; the run-time library the
  // programs were written for says just "Unknown error".
  constexpr std::string_view kUnknown = "Unknown error";
  // A later strerror call may overwrite this text, so each return copies it into a string.
  const char* text = std::strerror(error);
  if (text == nullptr || *text == '\0') return std::string(kUnknown);
  std::string_view view(text);
  // Comparing only the prefix drops the number: "Unknown error 9999" becomes "Unknown error".
  if (view.substr(0, kUnknown.size()) == kUnknown) return std::string(kUnknown);
  return std::string(view);
}

std::string LastErrorText() { return ErrorText(errno); }


}  // namespace dos
