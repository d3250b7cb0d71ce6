// cfax-board: the CFAX board's programs in one binary. Installed as
// \CFAX\CONVERT.EXE, \CFAX\CFAXSEND.EXE, \CFAX\SHEETOUT.EXE and
// \CFAX\CFAXVIEW.EXE it acts as the program it was started as; started
// under its own name it takes a command:
//   cfax-board receive --csid TEXT FILE...   a fax comes in
#include <cstdio>
#include <span>
#include <string_view>

#include "boards/cfax/convert.h"
#include "boards/cfax/print.h"
#include "boards/cfax/receive.h"
#include "boards/cfax/send.h"
#include "boards/cfax/view.h"
#include "boards/common/multicall.h"
#include "dos/platform.h"

namespace {

using faxgate::boards::BoardProgram;

constexpr BoardProgram kPrograms[] = {
    {"CONVERT", faxgate::boards::cfax::ConvertMain},
    {"CFAXSEND", faxgate::boards::cfax::SendMain},
    {"SHEETOUT", faxgate::boards::cfax::PrintMain},
    {"CFAXVIEW", faxgate::boards::cfax::ViewMain},
};

constexpr BoardProgram kCommands[] = {
    {"RECEIVE", faxgate::boards::cfax::ReceiveMain},
};

constexpr int kUsage = 2;

int Usage() {
  std::fprintf(stderr,
               "usage: cfax-board receive --csid TEXT FILE...\n"
               "   or: start it as \\CFAX\\CONVERT.EXE, CFAXSEND.EXE, SHEETOUT.EXE or "
               "CFAXVIEW.EXE\n");
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return Usage();
  std::span<char* const> args(argv + 1, static_cast<size_t>(argc - 1));
  const BoardProgram* program = faxgate::boards::FindBoardProgram(kPrograms, argv[0]);
  if (!program && !args.empty()) {
    program = faxgate::boards::FindBoardProgram(kCommands, args.front());
    args = args.subspan(1);
  }
  if (!program) return Usage();
  if (dos::InitPlatform(program->name) != 0) return kUsage;
  return program->main(args);
}
