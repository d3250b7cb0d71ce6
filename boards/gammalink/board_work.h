// The board's own work between gateway runs, as its resident software does
// it: sending the due jobs of the Pending queue, and taking in received
// faxes.
#ifndef FAXGATE_BOARDS_GAMMALINK_BOARD_WORK_H_
#define FAXGATE_BOARDS_GAMMALINK_BOARD_WORK_H_

#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "lib/result.h"

namespace faxgate::boards::gamma {

// Where received faxes are kept: \GAMMA\RECEIVE\A<fax>P<page>.TIF.
inline constexpr const char kReceiveDir[] = "\\GAMMA\\RECEIVE";
inline constexpr char kBoardLetter = 'A';

struct WorkOptions {
  int retry_wait_seconds = 60;  // a failed call is dialled again after this
};

// Sends every due Pending job once, highest priority first (then the
// earliest start time, then the order they came in). A job is due when its
// start time and its next attempt have come. A call that fails counts one
// attempt; the job stays in Pending for its next attempt until it has had
// RETRY calls (at least one), then goes to Sent with the last call's result
// code. A delivered job goes to Sent with result 0. The Sent record holds
// the attempts, the remote's CSID, the pages it confirmed, the seconds of
// all its calls together and the result code. A job whose pages cannot be
// read goes to Sent with that status, without a call. The caller holds the
// site lock for the whole run (the program does), so no other program
// changes the store meanwhile.
Result SendDueJobs(const WorkOptions& options, int* jobs_sent);

// A remote fax machine calls with the pages of the host files (PCX, DCX,
// TIFF, PNG, PBM, PDF, PostScript or text, by their content). The pages the
// board received are written as \GAMMA\RECEIVE\A<fax>P<page>.TIF, one fax
// TIFF a page, and a Received record names the first. Fax numbers go on
// from the last one handed out (kept in \GAMMA\QUEUE\LASTFAX), round all
// 999, skipping any whose pages are still here or still in the queue.
Result ReceiveFax(const std::string& csid, const std::string& user, const std::vector<std::string>& host_files,
                  std::string* first_page);

// The program under its own name: "work [--retry-wait SECONDS]" or
// "receive --csid TEXT [--user NAME] FILE...".
int BoardCommandMain(std::span<char* const> args);

}  // namespace faxgate::boards::gamma

#endif  // FAXGATE_BOARDS_GAMMALINK_BOARD_WORK_H_
