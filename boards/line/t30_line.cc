// The simulated line: every call is a T.30 session between the board and a
// simulated remote fax machine (both spandsp), over our line model.
#include <memory>

#include "boards/line/line_call.h"
#include "boards/line/lines.h"
#include "boards/line/remote_folder.h"
#include "boards/line/t30_session.h"
#include "boards/pages/page_files.h"
#include "dos/host_temp.h"
#include "dos/syserror.h"

namespace faxgate::boards {

namespace {

// Fixed seeds: a noisy call goes the same way every time it is made.
constexpr int kForwardNoiseSeed = 1201;
constexpr int kBackNoiseSeed = 3407;

// The board's own fax machine offers everything.
FaxTerminalSetup BoardTerminal(const std::string& ident) {
  FaxTerminalSetup t;
  t.ident = ident;
  return t;
}

FaxTerminalSetup RemoteTerminal(const RemoteMachine& remote, const std::string& ident) {
  FaxTerminalSetup t;
  t.ident = ident;
  t.fastest_modem = remote.fastest_modem;
  t.compressions = remote.compressions;
  t.ecm = remote.ecm;
  return t;
}

// A private folder for the session's two TIFF files, removed when done.
class SessionFiles {
 public:
  Result Make() {
    if (dir_.Create() != 0) {
      int error = dos::LastError();
      return Result::Error(-1, "no folder for the fax session: " + dos::ErrorText(error), error);
    }
    return Result::Ok();
  }
  std::string send() const { return dir_.path() + "/SEND.TIF"; }
  std::string receive() const { return dir_.path() + "/RECEIVE.TIF"; }

 private:
  dos::HostTempDirectory dir_;
};

Result ReadReceived(const std::string& path, int count, std::vector<FaxPage>* pages) {
  pages->clear();
  if (count <= 0) return Result::Ok();
  Result r = ReadFaxTiff(path, pages);
  // A page the session counts is in the file; one cut off by a hang-up is not.
  if (r.ok() && static_cast<int>(pages->size()) > count) pages->resize(count);
  return r;
}

// One call in which the caller sends pages to the answerer over the
// remote's line; *received gets what the answerer kept.
Result Carry(T30SessionSetup setup, const RemoteMachine& remote, std::span<const FaxPage> pages,
             T30SessionEnd* end, std::vector<FaxPage>* received) {
  SessionFiles files;
  Result r = files.Make();
  if (r.ok()) r = WriteFaxPages(files.send(), pages);
  if (!r.ok()) return r;
  setup.caller.send_file = files.send();
  setup.answerer.receive_file = files.receive();
  setup.to_answerer = {remote.attenuation_db, remote.noise_dbm0, kForwardNoiseSeed};
  setup.to_caller = {remote.attenuation_db, remote.noise_dbm0, kBackNoiseSeed};
  setup.max_seconds = CallSecondsAllowed(static_cast<int>(pages.size()));
  r = RunT30Session(setup, end);
  if (r.ok()) r = ReadReceived(files.receive(), end->answerer.pages_received, received);
  return r;
}

int Seconds(const T30SessionEnd& end) {
  return static_cast<int>((end.samples + kLineSampleRate / 2) / kLineSampleRate);
}

class SimulatedLine : public FaxLine {
 public:
  SimulatedLine(std::string drive_root, BoardSettings settings)
      : drive_root_(std::move(drive_root)), settings_(std::move(settings)) {}

  Result Dial(const CallRequest& request, CallReport* report) override {
    return DialRemote(drive_root_, settings_, request, &SimulatedLine::Send, report);
  }

  // The remote whose rule the caller's CSID matches calls the board.
  Result Receive(const IncomingCall& call, ReceiveReport* report) override {
    *report = ReceiveReport();
    const RemoteMachine remote = RemoteFor(settings_, DialDigits(call.remote_csid));
    T30SessionSetup setup;
    setup.caller = RemoteTerminal(remote, call.remote_csid);
    setup.answerer = BoardTerminal("");
    T30SessionEnd end;
    Result r = Carry(setup, remote, call.pages, &end, &report->pages);
    if (!r.ok()) return r;
    report->remote_csid = end.answerer.remote_ident;
    report->seconds = Seconds(end);
    return Result::Ok();
  }

 private:
  static Result Send(const RemoteMachine& remote, const CallRequest& request, FaxSession* session) {
    T30SessionSetup setup;
    setup.caller = BoardTerminal(request.local_csid);
    setup.caller.header = request.header;
    setup.answerer = RemoteTerminal(remote, RemoteCsid(remote, DialDigits(request.dial_string)));
    setup.answerer.hang_up_after = remote.hang_up_after;
    T30SessionEnd end;
    Result r = Carry(setup, remote, request.pages, &end, &session->received);
    if (!r.ok()) return r;
    session->outcome = SendingOutcome(end.caller, static_cast<int>(request.pages.size()), end.cut);
    session->remote_csid = end.caller.remote_ident;
    session->caller_csid = end.answerer.remote_ident;
    session->pages_confirmed = end.caller.pages_sent;
    session->seconds = Seconds(end);
    session->bad_rows = end.answerer.bad_rows;
    session->bit_rate = end.caller.pages_sent > 0 || end.answerer.pages_received > 0 ? end.caller.bit_rate : 0;
    return Result::Ok();
  }

  std::string drive_root_;
  BoardSettings settings_;
};

}  // namespace

std::unique_ptr<FaxLine> MakeSimulatedLine(const std::string& drive_root, const BoardSettings& settings) {
  return std::make_unique<SimulatedLine>(drive_root, settings);
}

}  // namespace faxgate::boards
