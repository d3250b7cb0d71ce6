// gammalink-board: the GammaLink board's programs in one binary. Installed
// as \GAMMA\GCL.EXE, \GAMMA\FAXC.EXE, ... (links or copies) it acts as the
// program it was started as; under its own name it does the board's own
// work (see board_work.h).
#include <cstdio>
#include <span>

#include "boards/common/multicall.h"
#include "boards/gammalink/board_work.h"
#include "boards/gammalink/converters.h"
#include "boards/gammalink/faxp.h"
#include "boards/gammalink/gcl.h"
#include "boards/gammalink/gfqflush.h"
#include "dos/platform.h"

namespace {

using namespace faxgate::boards;

constexpr BoardProgram kPrograms[] = {
    {"GCL", gamma::GclMain},         {"GFQFLUSH", gamma::GfqflushMain}, {"FAXC", gamma::FaxcMain},
    {"FAXW", gamma::FaxwMain},       {"FAXPCL", gamma::FaxpclMain},     {"FAXPS", gamma::FaxpsMain},
    {"FAXE", gamma::FaxeMain},       {"FAXA", gamma::FaxaMain},         {"FAXV", gamma::FaxvMain},
    {"FAXP", gamma::FaxpMain},       {"GAMMALINK-BOARD", gamma::BoardCommandMain},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 1;
  const BoardProgram* program = FindBoardProgram(kPrograms, argv[0]);
  if (!program) {
    std::fprintf(stderr, "%s: not a program of the GammaLink board\n", argv[0]);
    return 1;
  }
  if (dos::InitPlatform(program->name) != 0) return 1;
  return program->main(std::span<char* const>(argv + 1, static_cast<size_t>(argc - 1)));
}
