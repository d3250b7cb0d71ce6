// faxgate-run: the site's batch loop. It runs the site's programs one after
// another, as a site's batch file did: the gateway pass, the print tool,
// and (GammaLink) the board's own work between runs, again and again with a
// pause, until it is stopped.
#ifndef FAXGATE_TOOLS_RUN_LOOP_H_
#define FAXGATE_TOOLS_RUN_LOOP_H_

#include <map>
#include <set>
#include <string>
#include <vector>

namespace faxgate::tools {

enum class BoardKind { kNone, kGammaLink, kCfax };

// What the loop looks at before and after each program, to say what a run
// changed.
struct SiteSnapshot {
  struct Item {
    int status = 0;
    int attempts_left = 0;
  };
  std::map<int, Item> outbound;    // OUTLIST items by item number
  std::set<std::string> incoming;  // received faxes in INCOMING\ (their DCX files)
  std::set<std::string> queued;    // faxes in the print queue, by first page
  bool unfinished = false;         // an outbound item is still to be sent or followed
};

// Takes the snapshot in the gateway root (nothing is created or changed).
SiteSnapshot TakeSnapshot(BoardKind board);

// What one run changed.
struct RunChanges {
  int added = 0;
  int submitted = 0;
  int sent = 0;
  int retried = 0;
  int rejected = 0;
  int received = 0;
  int printed = 0;
};

// The changes from before to after; printed counts the faxes that left the
// print queue between before_print and after_print.
RunChanges CompareSnapshots(const SiteSnapshot& before, const SiteSnapshot& after,
                            const SiteSnapshot& before_print, const SiteSnapshot& after_print);

// "2 submitted, 1 sent, 1 printed", or "nothing changed".
std::string DescribeChanges(const RunChanges& changes);

// A program of a round: its host command and the name it is shown by.
struct RoundProgram {
  std::string name;
  std::vector<std::string> argv;
  bool prints = false;  // the print tool: the queue is compared around it
};

// The board installed in the drive root: \GAMMA\GCL.EXE or
// \CFAX\CFAXSEND.EXE; kNone when neither or both are there.
BoardKind InstalledBoard();

// The programs of one round for a board, taken from bin_dir (where the
// loop's own program lies). The board's own work is part of the round only
// when \GAMMA\GCL.EXE is the board substitute of bin_dir.
std::vector<RoundProgram> RoundPrograms(BoardKind board, const std::string& bin_dir);

// The whole program; its exit status: 0 done or stopped, 1 a program could
// not be run (or failed, with --once), 2 bad usage.
int RunBatchLoop(int argc, char** argv);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_RUN_LOOP_H_
