/*
 * Runs the site's programs round after round, one at a time, and learns what a round changed by
 * comparing snapshots of the site's files, not by reading the programs' output. RunBatchLoop
 * enters the site, reads the options and settles the board and the program list once; each round
 * then takes a snapshot at its start and end and another pair around the print tool.
 * CompareSnapshots turns the four into counts, and DescribeChanges turns the counts into the
 * printed line. The failed flag outlives the rounds and becomes the exit status, while a stop
 * request is looked at between programs.
 */
#include "tools/run_loop.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "dos/clock.h"
#include "dos/curdir.h"
#include "dos/dirsearch.h"
#include "dos/fileops.h"
#include "dos/host_dirs.h"
#include "dos/platform.h"
#include "dos/process_group.h"
#include "dos/resolve.h"
#include "dos/stop_signals.h"
#include "dos/syserror.h"
#include "lib/fileutil.h"
#include "lib/front_door.h"
#include "lib/transit_list.h"
#include "tools/site_root.h"

namespace faxgate::tools {

namespace {

constexpr const char kProgram[] = "faxgate-run";
constexpr const char kRunLog[] = "LOG\\RUN.LOG";
constexpr double kDefaultPause = 10;

constexpr const char kUsage[] =
    "usage: faxgate-run [--once] [--until-done] [--pause SECONDS] [--verbose]\n"
    "\n"
    "The site's batch loop, run in the gateway root with the site's environment\n"
    "(FAXGATE_DRIVE_C set, working directory $FAXGATE_DRIVE_C/KVS). Each round\n"
    "runs the gateway pass, then the print tool, then (GammaLink) the board's\n"
    "own work; rounds follow each other with a pause until the loop is stopped.\n"
    "The board is the one installed: \\GAMMA\\GCL.EXE or \\CFAX\\CFAXSEND.EXE.\n"
    "One line a round says what changed. The programs' own console output is\n"
    "appended to LOG\\RUN.LOG.\n"
    "\n"
    "Each program runs in a process group of its own: Ctrl-C and SIGTERM reach\n"
    "faxgate-run alone, which lets the running program finish and stops before\n"
    "the next one.\n"
    "\n"
    "  --once           one round, then end\n"
    "  --until-done     end after the round that leaves no outbound fax to send\n"
    "                   or follow and nothing in the print queue\n"
    "  --pause SECONDS  the pause between rounds (10)\n"
    "  --verbose        the programs' output on the console instead of the log\n"
    "\n"
    "Exit status: 0 done or stopped, 1 no drive set, or a program could not\n"
    "be started (with --once also: a program ended with a non-zero status),\n"
    "2 wrong arguments, not the gateway root, or no board installed.\n";

// Matches one file per fax, its first page, so a fax of three pages counts as one in the queue and
// in the printed count.
const char* QueuePattern(BoardKind board) {
  return board == BoardKind::kGammaLink ? "OUTTRAY\\????P001.???" : "OUTTRAY\\*.001";
}

std::string HostPathOf(std::string_view dos_path) {
  std::string host;
  return dos::ToHostPath(dos_path, &host) ? host : "";
}

// Compares the two absolute paths as text. A path that cannot be made absolute matches nothing, so
// RoundPrograms then leaves the board's own work out of the round.
bool SameFile(const std::string& a, const std::string& b) {
  std::string ra, rb;
  return dos::AbsoluteHostPath(a, &ra) == 0 && dos::AbsoluteHostPath(b, &rb) == 0 && ra == rb;
}

std::string ClockText() {
  dos::LocalTime t = dos::CurrentLocalTime();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

const char* SignalName(int sig) {
  switch (sig) {
    case 1: return "SIGHUP";
    case 2: return "SIGINT";
    case 15: return "SIGTERM";
    default: return "a signal";
  }
}

struct LoopOptions {
  bool once = false;
  bool until_done = false;
  bool verbose = false;
  double pause = kDefaultPause;
};

// Later options override earlier ones. A --pause that is the last argument has no value to take,
// so it falls through to the unknown argument message.
int ParseOptions(int argc, char** argv, LoopOptions* o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--once") o->once = true;
    else if (a == "--until-done") o->until_done = true;
    else if (a == "--verbose") o->verbose = true;
    else if (a == "--pause" && i + 1 < argc) {
      char* end = nullptr;
      o->pause = std::strtod(argv[++i], &end);
      // Written as a negated range test so that "nan", which strtod accepts, is refused too: each
      // comparison with it is false. Trailing text such as "10s" is refused because end then stops
      // at the "s".
      if (!end || *end != '\0' || !(o->pause >= 0 && o->pause <= 86400)) {
        std::fprintf(stderr, "%s: --pause wants seconds from 0 to 86400, not \"%s\"\n", kProgram,
                     argv[i]);
        return -1;
      }
    } else {
      std::fprintf(stderr, "%s: unknown argument \"%s\"\n\n%s", kProgram, argv[i], kUsage);
      return -1;
    }
  }
  return 0;
}

// Runs one program of a round; false when it could not be started. A
// non-zero status is added to *problems.
bool RunOne(const RoundProgram& p, const std::string& log, std::string* problems) {
  // Only a failed start returns false. A bad exit status or a signal is just noted in *problems,
  // which lets the caller treat it as a failure with --once and carry on otherwise.
  dos::HostCommandResult r;
  if (dos::RunInOwnGroup(p.argv, log, &r) != 0) {
    *problems += "; " + p.name + " cannot be started: " + dos::LastErrorText();
    return false;
  }
  if (r.signal != 0) *problems += "; " + p.name + " ended by signal " + std::to_string(r.signal);
  else if (r.exit_status != 0)
    *problems += "; " + p.name + " ended with status " + std::to_string(r.exit_status);
  return true;
}

}  // namespace

SiteSnapshot TakeSnapshot(BoardKind board) {
  SiteSnapshot s;
  if (FileExists(kOutList)) {
    if (dos::StreamPtr in = OpenList(kOutList)) {
      ListItem item;
      while (ReadList(*in, &item) == 0) {
        // Items are keyed by number, so of two items with the same number the later one in the
        // list is kept for comparison. The unfinished flag below is still set by either of them.
        SiteSnapshot::Item& it = s.outbound[item.item_number()];
        it.status = item.status();
        it.attempts_left = item.attempts_left();
        // A submitted item counts whatever its attempts, since its outcome is still awaited. A
        // pending item with no attempts left does not count, or --until-done would wait for it
        // forever.
        if (it.status == kStatusSubmitted || (it.status == kStatusPending && it.attempts_left > 0))
          s.unfinished = true;
      }
    }
  }
  // Every received fax becomes a DCX file in INCOMING\, whether it goes to
  // the administrator, the printer or both.
  std::vector<dos::FoundFile> found;
  dos::FindFiles("INCOMING\\*.DCX", dos::kAttrNormal, &found);
  for (const dos::FoundFile& f : found) s.incoming.insert(f.name);
  found.clear();
  dos::FindFiles(QueuePattern(board), dos::kAttrNormal, &found);
  for (const dos::FoundFile& f : found) s.queued.insert(f.name);
  return s;
}

RunChanges CompareSnapshots(const SiteSnapshot& before, const SiteSnapshot& after,
                            const SiteSnapshot& before_print, const SiteSnapshot& after_print) {
  // Only numbers present in the later snapshot are visited, so an item removed from the list
  // during the round is not reported.
  RunChanges c;
  for (const auto& [number, now] : after.outbound) {
    auto was = before.outbound.find(number);
    if (was == before.outbound.end()) {
      // A new item is counted as added and nothing else, even when the same round also submitted
      // or rejected it, because there is no old state to compare with.
      ++c.added;
      continue;
    }
    const SiteSnapshot::Item& old = was->second;
    if (now.status != old.status) {
      if (now.status == kStatusSubmitted) ++c.submitted;
      else if (now.status == kStatusSent) ++c.sent;
      else if (now.status == kStatusRejected) ++c.rejected;
    }
    const bool open = now.status == kStatusPending || now.status == kStatusSubmitted;
    // Tested apart from the status change: an item going from submitted with 3 attempts to pending
    // with 2 matches none of the cases above but is one retry. The open test keeps a finished item
    // whose attempts dropped from counting as retried.
    if (open && now.attempts_left < old.attempts_left) ++c.retried;
  }
  for (const std::string& fax : after.incoming)
    if (!before.incoming.count(fax)) ++c.received;
  for (const std::string& fax : before_print.queued)
    if (!after_print.queued.count(fax)) ++c.printed;
  return c;
}

std::string DescribeChanges(const RunChanges& c) {
  std::string out;
  auto add = [&out](int n, const char* what) {
    if (n == 0) return;
    if (!out.empty()) out += ", ";
    out += std::to_string(n) + " " + what;
  };
  add(c.added, "new");
  add(c.submitted, "submitted");
  add(c.sent, "sent");
  add(c.retried, "retried");
  add(c.rejected, "rejected");
  add(c.received, "received");
  add(c.printed, "printed");
  return out.empty() ? "nothing changed" : out;
}

BoardKind InstalledBoard() {
  const bool gamma = dos::PathExists("\\GAMMA\\GCL.EXE");
  const bool cfax = dos::PathExists("\\CFAX\\CFAXSEND.EXE");
  if (gamma == cfax) return BoardKind::kNone;
  return gamma ? BoardKind::kGammaLink : BoardKind::kCfax;
}

// The order is the order of running. The prints flag marks the one program that RunBatchLoop
// brackets with queue snapshots; without it the printed count would stay 0.
std::vector<RoundProgram> RoundPrograms(BoardKind board, const std::string& bin_dir) {
  std::vector<RoundProgram> round;
  if (board == BoardKind::kGammaLink) {
    round.push_back({"mailhub-gammalink", {bin_dir + "/mailhub-gammalink"}, false});
    round.push_back({"outtray", {bin_dir + "/outtray"}, true});
    const std::string board_program = bin_dir + "/gammalink-board";
    // Real board software does its own work; only our substitute needs the turn.
    if (SameFile(HostPathOf("\\GAMMA\\GCL.EXE"), board_program))
      round.push_back({"gammalink-board work", {board_program, "work"}, false});
  } else if (board == BoardKind::kCfax) {
    round.push_back({"mailhub-cfax", {bin_dir + "/mailhub-cfax"}, false});
    round.push_back({"sheetout", {bin_dir + "/sheetout"}, true});
  }
  return round;
}

int RunBatchLoop(int argc, char** argv) {
  // A value here means the program is already finished, for instance with an error, and is its
  // exit status; no value means the loop may go on.
  if (std::optional<int> status = EnterSite(argc, argv, kProgram, kUsage)) return *status;
  LoopOptions options;
  if (ParseOptions(argc, argv, &options) != 0) return 2;
  if (!CheckGatewayFolders(kProgram)) return 2;
  const BoardKind board = InstalledBoard();
  if (board == BoardKind::kNone) {
    std::fprintf(stderr,
                 "%s: the drive root must hold one board: \\GAMMA\\GCL.EXE or "
                 "\\CFAX\\CFAXSEND.EXE (faxgate-site makes a site with one)\n",
                 kProgram);
    return 2;
  }
  std::string bin_dir;
  if (dos::SelfProgramFolder(&bin_dir) != 0) {
    std::fprintf(stderr, "%s: cannot find its own program: %s\n", kProgram,
                 dos::LastErrorText().c_str());
    return 1;
  }
  // Fixed for the life of the loop: a board installed or exchanged later is noticed only after a
  // restart.
  const std::vector<RoundProgram> round = RoundPrograms(board, bin_dir);
  std::string log;
  if (!options.verbose) {
    if (!dos::IsDirectory("LOG")) dos::MakeDirectory("LOG");
    log = HostPathOf(kRunLog);
  }
  std::string root;
  dos::CurrentDosDirectory(&root);
  std::printf("%s: %s site %s; %s\n", kProgram,
              board == BoardKind::kGammaLink ? "GammaLink" : "CFAX", root.c_str(),
              options.verbose ? "the programs' output follows"
                              : "the programs' output goes to LOG\\RUN.LOG");
  // Stdout is fully buffered when it is a file or a pipe, so without the flush this line could
  // appear after the output of the programs started below.
  std::fflush(stdout);
  // A stop lets the running program finish, then ends the loop.
  dos::StopSignalCatcher stop_catcher;

  bool failed = false;
  for (int run = 1; !dos::StopRequested(); ++run) {
    const SiteSnapshot before = TakeSnapshot(board);
    // Both stay empty when a stop comes before the print tool's turn, and two empty queues compare
    // as 0 printed.
    SiteSnapshot before_print, after_print;
    std::string problems;
    bool cut_short = false;
    for (const RoundProgram& p : round) {
      if (dos::StopRequested()) {
        cut_short = true;
        break;
      }
      // Taken after the gateway pass, so a fax that the pass queues and the print tool removes in
      // the same round is counted, although neither before nor after shows it.
      if (p.prints) before_print = TakeSnapshot(board);
      // A program that cannot be started does not end the round or the loop, but the exit status
      // is 1 from then on, even if later rounds go well.
      if (!RunOne(p, log, &problems)) failed = true;
      if (p.prints) after_print = TakeSnapshot(board);
    }
    // Without --once a non-zero status or a signal only shows in the round's line, since the next
    // round runs the program again.
    if (!problems.empty() && options.once) failed = true;
    const SiteSnapshot after = TakeSnapshot(board);
    std::printf("%s run %d: %s%s%s\n", ClockText().c_str(), run,
                DescribeChanges(CompareSnapshots(before, after, before_print, after_print)).c_str(),
                problems.c_str(), cut_short ? "; stopped before the round's end" : "");
    std::fflush(stdout);
    if (options.once) break;
    // Judged by the state at the round's end alone, so at least one full look at the site is taken
    // even when there was nothing to do at the start.
    if (options.until_done && !after.unfinished && after.queued.empty()) {
      std::printf("%s: done: no outbound fax is left to send and nothing waits to print\n",
                  kProgram);
      break;
    }
    // Reached only when another round may follow; --once and a finished --until-done leave the
    // loop before it, so they end without waiting.
    dos::PauseUnlessStopped(options.pause);
  }
  if (dos::StopRequested())
    std::printf("%s: stopped by %s\n", kProgram, SignalName(dos::StopSignal()));
  return failed ? 1 : 0;
}

}  // namespace faxgate::tools
