/*
 * Finds a program by the name it was started under; the table is searched in order and the first
 * match wins.
 */
#include "boards/common/multicall.h"

#include "dos/dospath.h"

namespace faxgate::boards {

std::string ProgramNameOf(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
  for (char& c : name) c = dos::UpperAscii(c);
  // A name that is just ".EXE" is kept, as cutting it would leave nothing.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".EXE") == 0) name.resize(name.size() - 4);
  return name;
}

const BoardProgram* FindBoardProgram(std::span<const BoardProgram> table, std::string_view argv0) {
  const std::string name = ProgramNameOf(argv0);
  for (const BoardProgram& p : table)
    if (name == p.name) return &p;
  return nullptr;
}

}  // namespace faxgate::boards
