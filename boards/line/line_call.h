// The steps every line takes for a call, whatever carries the pages: find
// the remote's rule and folder, count the call, settle the calls that never
// reach a fax machine, and keep and log what the remote received.
#ifndef FAXGATE_BOARDS_LINE_LINE_CALL_H_
#define FAXGATE_BOARDS_LINE_LINE_CALL_H_

#include <functional>
#include <string>
#include <vector>

#include "boards/line/board_settings.h"
#include "boards/line/fax_line.h"

namespace faxgate::boards {

// How a call that a fax machine answered went.
struct FaxSession {
  CallOutcome outcome = CallOutcome::kFailed;
  std::string remote_csid;          // as the board learnt it
  std::string caller_csid;          // the board's id as the remote learnt it
  int pages_confirmed = 0;
  int seconds = 0;
  int bit_rate = 0;
  int bad_rows = 0;                 // damaged rows among the received pages
  std::vector<FaxPage> received;    // what the remote kept
};

// Carries the pages of request to remote.
using SessionRunner = std::function<Result(const RemoteMachine& remote, const CallRequest& request,
                                           FaxSession* session)>;

// Dials request's number on the line of drive_root with these settings;
// run carries the pages once a fax machine answers.
Result DialRemote(const std::string& drive_root, const BoardSettings& settings,
                  const CallRequest& request, const SessionRunner& run, CallReport* report);

// The station id a remote gives: its own, or its digits (the first 20).
std::string RemoteCsid(const RemoteMachine& remote, const std::string& digits);

// The word CALLS.LOG gives an outcome.
const char* OutcomeWord(CallOutcome outcome);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_LINE_CALL_H_
