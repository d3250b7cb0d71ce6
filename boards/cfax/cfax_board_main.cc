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
#include "lib/front_door.h"
#include "lib/site_lock.h"

namespace {

using faxgate::boards::BoardProgram;

// FindBoardProgram matches these names against argv[0]. The name of the entry found is also what
// EnterSite and the site lock are given, and it decides below whether the lock is taken at all, so
// a change here reaches further than the lookup.
constexpr BoardProgram kPrograms[] = {
    {"CONVERT", faxgate::boards::cfax::ConvertMain},
    {"CFAXSEND", faxgate::boards::cfax::SendMain},
    {"SHEETOUT", faxgate::boards::cfax::PrintMain},
    {"CFAXVIEW", faxgate::boards::cfax::ViewMain},
};

constexpr BoardProgram kCommands[] = {
    {"RECEIVE", faxgate::boards::cfax::ReceiveMain},
};

// The viewer only reads the site: it needs no turn of its own.
constexpr std::string_view kReadOnly = "CFAXVIEW";

constexpr int kUsageStatus = 2;

constexpr const char kUsage[] =
    "usage: cfax-board receive --csid TEXT FILE...\n"
    "\n"
    "The CFAX board's software. Linked or copied as \\CFAX\\CONVERT.EXE,\n"
    "\\CFAX\\CFAXSEND.EXE, \\CFAX\\SHEETOUT.EXE and \\CFAX\\CFAXVIEW.EXE it acts as\n"
    "that program:\n"
    "  CONVERT document /t|/p|/g|/h|/m|/x [/s|/f]   a document to the page set\n"
    "                                               beside it (run in \\CFAX)\n"
    "  CFAXSEND job dial-string                     sends <job>.001 ... (the\n"
    "                                               line of BOARD.CFG)\n"
    "  SHEETOUT pages-wildcard                      prints one fax as a PDF\n"
    "  CFAXVIEW set [folder]                        pictures of a page set\n"
    "Under its own name:\n"
    "  receive --csid TEXT FILE...   a fax of these host files comes in from\n"
    "                                the station TEXT: a new set in \\CFAX\\ and\n"
    "                                its record in \\CFAX\\INCOMING.CFX (run in\n"
    "                                the gateway root)\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0 done; 1 no drive set; 2 no program or command named; 75\n"
    "the site is in use by another program (KVS\\FAXGATE.LCK). receive: 2 a\n"
    "file gives no pages, 3 the line cannot take the call, 5 not stored, 8\n"
    "usage. CONVERT: 1 no font, 2 no document, 3 ghostscript, 4 not a known or\n"
    "a damaged format, 5 not written, 7 too large, 8 usage. CFAXSEND: the\n"
    "board's result code (0 sent, 1 no answer, 6 busy, 7 no dial tone, 11 no\n"
    "digit to dial, ...). SHEETOUT: 2 no pages, 3 a bad page, 4 the print\n"
    "command, 5 not written, 6 BOARD.CFG, 8 usage. CFAXVIEW: 2 failed, 8 usage.\n";

}  // namespace

int main(int argc, char** argv) {
  // With argc 0 the length argc - 1 would turn into a huge size_t and the span would run off the
  // end of argv.
  if (argc < 1) return kUsageStatus;
  std::span<char* const> args(argv + 1, static_cast<size_t>(argc - 1));
  const BoardProgram* program = faxgate::boards::FindBoardProgram(kPrograms, argv[0]);
  if (!program && !args.empty()) {
    program = faxgate::boards::FindBoardProgram(kCommands, args.front());
    // Drops the command word, so that ReceiveMain finds --csid at args[0]. An unknown word is
    // dropped too, which does not matter because a null program returns before args is used again.
    args = args.subspan(1);
  }
  const std::string_view name = program ? program->name : "cfax-board";
  // EnterSite gets the untouched argc and argv, not the shortened args. A value from it is an exit
  // status and ends the run here, before the check for a missing program and before any lock is
  // taken.
  if (auto end = faxgate::EnterSite(argc, argv, name, kUsage)) return *end;
  if (!program) {
    std::fputs(kUsage, stderr);
    return kUsageStatus;
  }
  // Declared outside the if, so that the object lives until main returns and spans the whole run
  // of the program.
  faxgate::SiteLock lock;
  // Compares the text of the names, so kReadOnly must stay equal to the viewer's entry in
  // kPrograms; otherwise the viewer would take the lock like the rest.
  if (name != kReadOnly) {
    if (faxgate::Result locked = lock.Take(name); !locked) return locked.ExitStatus();
  }
  return program->main(args);
}
