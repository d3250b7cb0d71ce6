/*
 * Places one outgoing call and turns its end into an exit status. SendMain goes through its checks
 * in order: argument count, readable pages, a digit to dial, a line that opens. The first that
 * fails ends the run with its own status before anything is dialled. Once Dial has been tried,
 * however it went, LogSend adds one line to the log, so runs stopped earlier leave no trace there.
 */
#include "boards/cfax/send.h"

#include <memory>
#include <string>
#include <vector>

#include "boards/cfax/board_console.h"
#include "boards/cfax/page_set.h"
#include "boards/cfax/site_root.h"
#include "boards/line/board_settings.h"
#include "dos/clock.h"
#include "dos/stream.h"
#include "lib/strutil.h"

namespace faxgate::boards::cfax {

namespace {

constexpr const char kTag[] = "CFAXSEND";
constexpr const char* kLogPath = faxgate::cfax::kSendLog;

// One line of the send log: when, where to, what, how it ended.
void LogSend(const std::string& job, const std::string& dial, size_t pages,
             const CallReport& report, int code) {
  const dos::LocalTime t = dos::CurrentLocalTime();
  dos::StreamPtr log = dos::Stream::Open(kLogPath, "at");
  // A log that cannot be opened costs a message only. The call is over by now, and its result code
  // must still reach the caller unchanged.
  if (!log) {
    Complain(kTag, std::string(kLogPath) + ": cannot be written");
    return;
  }
  log->Printf("%04d-%02d-%02d %02d:%02d:%02d  %s  %s  %d of %zu pages  %d s  result %d  %s\n",
              t.year, t.month, t.day, t.hour, t.minute, t.second, dial.c_str(), job.c_str(),
              report.pages_delivered, pages, report.seconds, code, report.remote_csid.c_str());
  if (log->Close() != 0) Complain(kTag, std::string(kLogPath) + ": not written whole");
}

}  // namespace

int SendCodeOf(CallOutcome outcome) {
  // There is no default case, so a compiler that checks enum switches can point out a new
  // CallOutcome. The return after the switch covers a value outside the enum.
  switch (outcome) {
    case CallOutcome::kDelivered:
      return kSendOk;
    case CallOutcome::kBusy:
      return kSendBusy;
    case CallOutcome::kNoDialTone:
      return kSendNoDialTone;
    case CallOutcome::kNoAnswer:
    case CallOutcome::kNotFaxMachine:
    case CallOutcome::kHungUpPartway:
    case CallOutcome::kFailed:
      return kSendNoAnswer;
  }
  return kSendNoAnswer;
}

int SendMain(std::span<char* const> args) {
  if (args.size() != 2) {
    Complain(kTag, "usage: CFAXSEND job dial-string");
    return kSendInvalidJob;
  }
  const std::string job = args[0];
  const std::string dial = args[1];
  std::vector<FaxPage> pages;
  Result r = ReadPageSet(job, &pages);
  if (!r.ok()) return Fail(kTag, r, kSendInvalidJob);

  if (DialDigits(dial).empty()) {
    Complain(kTag, "\"" + dial + "\": no number to dial");
    return kSendNoNumber;
  }
  std::unique_ptr<FaxLine> line;
  r = OpenSiteLine(SiteRoot(), &line);
  if (!r.ok()) return Fail(kTag, r, kSendNoDialTone);
  CallRequest request;
  request.dial_string = dial;
  request.pages = pages;
  CallReport report;
  r = line->Dial(request, &report);
  // Two kinds of failure meet here: an error from Dial itself gives kSendAborted, while a call
  // that ran and ended badly is an ok Result whose outcome picks the code.
  const int code = r.ok() ? SendCodeOf(report.outcome) : kSendAborted;
  if (!r.ok()) Complain(kTag, r.what());
  LogSend(job, dial, pages.size(), report, code);
  return code;
}

}  // namespace faxgate::boards::cfax
