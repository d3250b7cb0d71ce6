// The modem line: every call goes out through a Class 1 fax modem on a
// serial port, spandsp's T.30 engine driving it with AT+F commands
// (class1_fax.cc).
#include <memory>

#include "boards/line/class1_fax.h"
#include "boards/line/lines.h"
#include "boards/line/modem_check.h"
#include "boards/line/remote_folder.h"
#include "dos/host_temp.h"
#include "dos/syserror.h"

namespace faxgate::boards {

namespace {

constexpr int kCommandMs = 5000;
// Dialling, ringing and the far machine's answer; a modem gives up with NO
// CARRIER after its own wait (S7), usually sooner.
constexpr int kDialMs = 90000;

// The dial command's result codes as a board hears them. NO CARRIER means
// the modem heard no fax machine before its wait ran out: no answer, or a
// voice that never gave way; the board retries it as no answer.
CallOutcome DialOutcome(ModemReply reply) {
  switch (reply) {
    case ModemReply::kBusy: return CallOutcome::kBusy;
    case ModemReply::kNoDialTone: return CallOutcome::kNoDialTone;
    case ModemReply::kNoAnswer:
    case ModemReply::kNoCarrier:
    case ModemReply::kTimeout: return CallOutcome::kNoAnswer;
    default: return CallOutcome::kFailed;
  }
}

// What may go after ATDT: digits, "*", "#" and the pause ","; whatever
// else the dial string holds (blanks, dashes, a ";" that would end the
// command) stays out of the modem's command line.
std::string ModemDialString(std::string_view dial_string) {
  std::string out;
  for (char c : dial_string) {
    if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == ',') out += c;
  }
  return out;
}

class ModemLine : public FaxLine {
 public:
  explicit ModemLine(std::string device) : device_(std::move(device)) {}

  Result Dial(const CallRequest& request, CallReport* report) override {
    *report = CallReport();
    const std::string number = ModemDialString(request.dial_string);
    if (DialDigits(number).empty()) return Result::Error(-1, "no number to dial in \"" + request.dial_string + "\"");
    if (request.pages.empty()) return Result::Error(-1, "no pages to send to " + request.dial_string);
    dos::HostTempDirectory files;
    if (files.Create() != 0) {
      const int error = dos::LastError();
      return Result::Error(-1, "no folder for the fax session: " + dos::ErrorText(error), error);
    }
    FaxTerminalSetup setup;
    setup.ident = request.local_csid;
    setup.header = request.header;
    setup.send_file = files.path() + "/SEND.TIF";
    setup.ecm = false;
    Result r = WriteFaxPages(setup.send_file, request.pages);
    Class1Modem modem;
    if (r.ok()) r = modem.Open(device_);
    if (r.ok()) r = PrepareFaxModem(&modem, &setup.fastest_modem);
    if (!r.ok()) return r;
    const ModemReply reply = modem.Command("DT" + number, kDialMs);
    if (reply != ModemReply::kConnect) {
      report->outcome = DialOutcome(reply);
      HangUp(&modem, reply);
      if (reply == ModemReply::kGone || reply == ModemReply::kError) {
        return Result::Error(-1, "the modem " + device_ + " refused to dial: " + ModemReplyText(reply));
      }
      return Result::Ok();
    }
    FaxTerminalEnd end;
    const int limit = CallSecondsAllowed(static_cast<int>(request.pages.size()));
    r = SendByClass1(&modem, setup, limit, &end, &report->seconds);
    HangUp(&modem, ModemReply::kOk);
    if (!r.ok()) return r;
    report->connected = true;
    report->outcome = SendingOutcome(end, static_cast<int>(request.pages.size()), false);
    report->remote_csid = end.remote_ident;
    report->pages_delivered = end.pages_sent;
    return Result::Ok();
  }

  // A remote machine cannot be played on a real line.
  Result Receive(const IncomingCall&, ReceiveReport* report) override {
    *report = ReceiveReport();
    return Result::Error(-1, "the modem line " + device_ + " only sends: no remote machine can be made to call it");
  }

 private:
  // On hook again; a dial the modem is still busy with is stopped first.
  static void HangUp(Class1Modem* modem, ModemReply last) {
    if (last == ModemReply::kGone) return;
    if (last == ModemReply::kTimeout && modem->SendRaw("\r").ok()) modem->Await(kCommandMs);
    modem->Command("H0", kCommandMs);
  }

  std::string device_;
};

}  // namespace

std::unique_ptr<FaxLine> MakeModemLine(const BoardSettings& settings) {
  return std::make_unique<ModemLine>(settings.modem_device);
}

}  // namespace faxgate::boards
