// The telephone line both board substitutes send and receive through.
//
// A board dials a number with the pages of one fax and gets back what a
// real board learns from a call: whether it connected, how it ended, the
// remote's CSID, how many pages the remote confirmed and how long the line
// was held. What stands behind the line (a rules file, a simulated T.30
// session with a remote fax machine, a modem) is chosen by the site's
// settings in BOARD.CFG at the drive root; the boards never know which.
#ifndef FAXGATE_BOARDS_LINE_FAX_LINE_H_
#define FAXGATE_BOARDS_LINE_FAX_LINE_H_

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards {

// How a call ended. Each board maps these onto its own result codes.
enum class CallOutcome {
  kDelivered,      // every page confirmed
  kNoAnswer,
  kBusy,
  kNoDialTone,
  kNotFaxMachine,  // a voice answered
  kHungUpPartway,  // connected, the remote hung up before the last page
  kFailed,         // connected, the session failed (training, protocol)
};

struct CallRequest {
  std::string dial_string;  // as the board was given it ("9,5551234")
  std::string local_csid;   // our station id, sent to the remote
  std::string header;       // page header text; may be empty
  std::span<const FaxPage> pages;
};

struct CallReport {
  CallOutcome outcome = CallOutcome::kFailed;
  bool connected = false;
  std::string remote_csid;
  int pages_delivered = 0;  // pages the remote confirmed
  int seconds = 0;          // line time of the call
};

// A remote machine calling the board with pages (the board's receive side).
struct IncomingCall {
  std::string remote_csid;          // what the calling machine says it is
  std::span<const FaxPage> pages;   // what it sends
};

struct ReceiveReport {
  std::string remote_csid;
  std::vector<FaxPage> pages;  // as received by the board
  int seconds = 0;
};

// The line of a site: drive_root is the host folder of the site's drive
// root, where BOARD.CFG, the remotes' folders (REMOTE\<digits>\) and their
// call counts live.
class FaxLine {
 public:
  virtual ~FaxLine() = default;
  virtual Result Dial(const CallRequest& request, CallReport* report) = 0;
  virtual Result Receive(const IncomingCall& call, ReceiveReport* report) = 0;
};

// The line BOARD.CFG selects; a missing file gives the default line, on
// which every number answers and takes every page. An unreadable or
// damaged BOARD.CFG is an error naming the file and line.
Result OpenSiteLine(const std::string& drive_root, std::unique_ptr<FaxLine>* line);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_FAX_LINE_H_
