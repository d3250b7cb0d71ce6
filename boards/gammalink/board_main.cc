// gammalink-board: the GammaLink board's programs in one binary. Installed
// as \GAMMA\GCL.EXE, \GAMMA\FAXC.EXE, ... (links or copies) it acts as the
// program it was started as; under its own name it takes a command (see
// board_work.h).
#include <cstdio>
#include <span>

#include "boards/common/multicall.h"
#include "boards/gammalink/board_work.h"
#include "boards/gammalink/converters.h"
#include "boards/gammalink/faxp.h"
#include "boards/gammalink/gcl.h"
#include "boards/gammalink/gfqflush.h"
#include "lib/front_door.h"
#include "lib/site_lock.h"

namespace {

using namespace faxgate::boards;

// Names must be in upper case without ".EXE": ProgramNameOf brings argv[0] to that form and the
// comparison is exact. The last entry is the binary's own name, which leads to the work and
// receive commands.
constexpr BoardProgram kPrograms[] = {
    {"GCL", gamma::GclMain},         {"GFQFLUSH", gamma::GfqflushMain}, {"FAXC", gamma::FaxcMain},
    {"FAXW", gamma::FaxwMain},       {"FAXPCL", gamma::FaxpclMain},     {"FAXPS", gamma::FaxpsMain},
    {"FAXE", gamma::FaxeMain},       {"FAXA", gamma::FaxaMain},         {"FAXV", gamma::FaxvMain},
    {"FAXP", gamma::FaxpMain},       {"GAMMALINK-BOARD", gamma::BoardCommandMain},
};

constexpr int kUsageStatus = 1;

constexpr const char kUsage[] =
    "usage: gammalink-board work [--retry-wait SECONDS]\n"
    "       gammalink-board receive --csid TEXT [--user NAME] FILE...\n"
    "\n"
    "The GammaLink board's software. Linked or copied as \\GAMMA\\<name>.EXE it\n"
    "acts as that program:\n"
    "  GCL script                         runs a job script, queues its jobs\n"
    "  GFQFLUSH [-p1] [-uUSER] queue file copies a queue (1..6) to a file\n"
    "  FAXC, FAXW, FAXPCL, FAXPS, FAXE, FAXA, FAXV [switches] input output\n"
    "                                     converters to fax pages\n"
    "  FAXP [switches] first-page         prints a fax as one PDF (BOARD.CFG)\n"
    "Under its own name, run in the gateway root:\n"
    "  work      sends the due jobs of the Pending queue through the line of\n"
    "            BOARD.CFG, a failed call again after SECONDS (60)\n"
    "  receive   a fax of these host files comes in from the station TEXT:\n"
    "            its pages in \\GAMMA\\RECEIVE\\ and a Received record\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status of work and receive: 0 done; 1 bad usage, no drive set; 2 the\n"
    "work or the fax failed (the message says why); 75 the site is in use by\n"
    "another program (KVS\\FAXGATE.LCK). The board programs: GCL its script's\n"
    "status (255 an error without EXIT status); GFQFLUSH 1 usage, 2 the queue\n"
    "store, 3 the output file; FAXC ... FAXV 1 missing input, 2 damaged input,\n"
    "3 no reader for the kind, 4 no font, 5 not written, 6 ghostscript, 7 too\n"
    "large, 8 usage, 9 a PCX output too small; FAXP 1 usage, 2 a page, 3 the\n"
    "PDF or the print command, 4 BOARD.CFG; each also 1 no drive, 75 in use.\n";

}  // namespace

int main(int argc, char** argv) {
  // Without argv[0] there is no name to look up, and argc - 1 below would turn into a huge size
  // when converted to size_t.
  if (argc < 1) return kUsageStatus;
  // Started as \GAMMA\gcl.exe, the name becomes GCL and GclMain is picked.
  const BoardProgram* program = FindBoardProgram(kPrograms, argv[0]);
  // An unknown name borrows the binary's own for now, so that EnterSite has a name to work with;
  // the unknown name itself is refused after that.
  const char* name = program ? program->name : "GAMMALINK-BOARD";
  // A value from EnterSite ends the program with that status, before the lock is asked for.
  if (auto end = faxgate::EnterSite(argc, argv, name, kUsage)) return *end;
  if (!program) {
    std::fprintf(stderr, "%s: not a program of the GammaLink board\n", argv[0]);
    return kUsageStatus;
  }
  // Started by a pass, a program runs under the pass's turn; started by
  // itself it waits for its own.
  faxgate::SiteLock lock;
  // The lock object lives in main, so it lasts until the chosen program has returned. When it
  // cannot be taken, the program is not run and the lock's own status goes back to the caller.
  if (faxgate::Result locked = lock.Take(name); !locked) return locked.ExitStatus();
  // The program sees its arguments without argv[0], and what it returns is the exit status as it
  // stands.
  return program->main(std::span<char* const>(argv + 1, static_cast<size_t>(argc - 1)));
}
