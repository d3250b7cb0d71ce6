// The rules line: each call's outcome from BOARD.CFG's [line] rules alone.
#include <algorithm>

#include "boards/line/line_call.h"
#include "boards/line/lines.h"

namespace faxgate::boards {

namespace {

// Works out calls by arithmetic on the settings. Dial leaves the checks, count, folder and log to
// DialRemote and supplies only Carry as the session; Receive goes round all of that and leaves
// nothing on the drive.
class RulesLine : public FaxLine {
 public:
  RulesLine(std::string drive_root, BoardSettings settings)
      : drive_root_(std::move(drive_root)), settings_(std::move(settings)) {}

  Result Dial(const CallRequest& request, CallReport* report) override {
    return DialRemote(drive_root_, settings_, request, &RulesLine::Carry, report);
  }

  Result Receive(const IncomingCall& call, ReceiveReport* report) override {
    // With no dialled number to go by, the rule is found from the digits of the caller's id. Only
    // its seconds per page matter here: busy calls and hang-ups do not apply to receiving.
    const RemoteMachine remote = RemoteFor(settings_, DialDigits(call.remote_csid));
    *report = ReceiveReport();
    report->remote_csid = call.remote_csid;
    report->pages.assign(call.pages.begin(), call.pages.end());
    report->seconds = remote.seconds_per_page * static_cast<int>(call.pages.size());
    return Result::Ok();
  }

 private:
  // The remote takes pages until it hangs up.
  static Result Carry(const RemoteMachine& remote, const CallRequest& request, FaxSession* session) {
    const int total = static_cast<int>(request.pages.size());
    // Zero or less means no limit. With hang_up_after = 3, five pages give taken = 3 and a hang-up
    // part-way, but three pages are all taken and the call is delivered.
    const int taken = remote.hang_up_after > 0 ? std::min(total, remote.hang_up_after) : total;
    session->outcome = taken < total ? CallOutcome::kHungUpPartway : CallOutcome::kDelivered;
    session->remote_csid = RemoteCsid(remote, DialDigits(request.dial_string));
    session->caller_csid = request.local_csid;
    session->pages_confirmed = taken;
    session->seconds = remote.seconds_per_page * taken;
    // A copy, since request.pages is only a view.
    session->received.assign(request.pages.begin(), request.pages.begin() + taken);
    return Result::Ok();
  }

  std::string drive_root_;
  BoardSettings settings_;
};

}  // namespace

std::unique_ptr<FaxLine> MakeRulesLine(const std::string& drive_root, const BoardSettings& settings) {
  return std::make_unique<RulesLine>(drive_root, settings);
}

}  // namespace faxgate::boards
