// GCL.EXE: the board's command-language interpreter. It runs a job script
// line by line and queues its jobs in the Pending queue.
//
// Lines (keywords in any case, leading blanks ignored; blank lines and
// lines starting with ";" are comments):
//   PRIORITY n             0..32767, higher is sent first
//   STARTTIME h:mm:ss m/d/yy   not sent before then (local time; yy 80..99
//                          is 19yy, 00..79 is 20yy; four digits also)
//   CSID text              our station id, at most 31 characters
//   HEADER n text          page header number and text (text may be empty)
//   XLIST 1 path           the pages: a page list, one page file a line
//   SEND path              the pages: one file (a page 1 stands for its fax)
//   USERID name            the job's user, 1..33 characters
//   NOTIFY n               the job's notify number, -32768..32767
//   RETRY n                calls in all when a call fails, 0..50 (0 as 1)
//   DOS DEL path           deletes a file (a missing one is no error)
//   LOG level path         writes the run's log to path, emptied first (level 0..9)
//   IF INQERROR ... [ELSE ...] ENDIF   runs the lines when an error was met
//   INQERROR               shows the current status on the output
//   RUN path               runs the lines of another script as part of this
//                          one (EXIT there ends that script; a non-zero
//                          EXIT status there counts as its error)
//   DIAL number            a job with the settings so far, to that number,
//                          after checking every page can be read
//   EXIT [n]               ends the run with n (default 0)
// Settings hold from their line on and may be set again (PATCH.GCL may
// change what the script set). Anything else is an error.
//
// The first error of a run is its status; later lines do not clear it.
// The run ends at EXIT or at the end of the script: with an error pending it
// ends with the EXIT value, or 255 when that is 0 or missing; the jobs of
// its DIAL lines are queued only when the run ends with 0. The LOG file
// then gets the line "Current status: n" with the status (the EXIT value
// when it ended non-zero without an error). The run's messages go to the
// standard output.
#ifndef FAXGATE_BOARDS_GAMMALINK_GCL_H_
#define FAXGATE_BOARDS_GAMMALINK_GCL_H_

#include <span>
#include <string>

namespace faxgate::boards::gamma {

struct GclOutcome {
  int exit_status = 0;
  int board_status = 0;  // the status the LOG file names
  int jobs_queued = 0;
};

// Runs the script (a DOS path).
GclOutcome RunGclScript(const std::string& script);

// The program: GCL script.
int GclMain(std::span<char* const> args);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_GCL_H_
