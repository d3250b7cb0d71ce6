#include "dos/syserror.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace dos {

std::string ErrorText(int error) {
  // glibc names unknown numbers "Unknown error N"; the run-time library the
  // programs were written for says just "Unknown error".
  constexpr std::string_view kUnknown = "Unknown error";
  const char* text = std::strerror(error);
  if (text == nullptr || *text == '\0') return std::string(kUnknown);
  std::string_view view(text);
  if (view.substr(0, kUnknown.size()) == kUnknown) return std::string(kUnknown);
  return std::string(view);
}

std::string LastErrorText() { return ErrorText(errno); }

int LastErrorNumber() { return errno; }

}  // namespace dos
