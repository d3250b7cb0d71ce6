// The board programs' own console: one line on the standard error stream
// per failure, naming the program ("CONVERT: <file>: damaged PCX file").
#ifndef FAXGATE_BOARDS_CFAX_BOARD_CONSOLE_H_
#define FAXGATE_BOARDS_CFAX_BOARD_CONSOLE_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "lib/result.h"

namespace faxgate::boards::cfax {

inline void Complain(std::string_view program, std::string_view text) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(program.size()), program.data(),
               static_cast<int>(text.size()), text.data());
}

// Prints the failure and returns the status given for it.
inline int Fail(std::string_view program, const Result& r, int status) {
  Complain(program, r.what());
  return status;
}

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_BOARD_CONSOLE_H_
