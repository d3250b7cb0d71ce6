// One program, many board programs: a board substitute is installed under
// the DOS names of the board's programs (\GAMMA\GCL.EXE, \CFAX\CONVERT.EXE,
// ...) as links to, or copies of, one binary, and acts as the program it was
// started as.
#ifndef FAXGATE_BOARDS_COMMON_MULTICALL_H_
#define FAXGATE_BOARDS_COMMON_MULTICALL_H_

#include <span>
#include <string>
#include <string_view>

namespace faxgate::boards {

// A board program: its arguments after the program name; returns the exit
// status.
using BoardProgramMain = int (*)(std::span<char* const> args);

struct BoardProgram {
  const char* name;  // "GCL", "FAXC", ... in upper case, without ".EXE"
  BoardProgramMain main;
};

// The program name a path stands for: the text after its last "\" or "/",
// without a final ".EXE" (any case), in upper case.
std::string ProgramNameOf(std::string_view path);

// The entry of table for argv[0], or nullptr when none matches.
const BoardProgram* FindBoardProgram(std::span<const BoardProgram> table, std::string_view argv0);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_COMMON_MULTICALL_H_
