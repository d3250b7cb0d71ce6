/*
 * Takes one call from request to log line: it checks the request, finds the remote's rule and
 * folder by the dialled digits and draws the next call number. It then settles the outcome from
 * the rule alone or hands the pages to the runner it was given. The session's result is split
 * between the board's report and the log entry, and the received pages are kept under the same
 * call number. Counting has to come before the outcome, which depends on the number.
 */
#include "boards/line/line_call.h"

#include "boards/line/remote_folder.h"

namespace faxgate::boards {

namespace {

// The outcome of a call that no fax machine answers, or kDelivered when a
// fax machine does.
CallOutcome AnswerOf(const RemoteMachine& remote, int call) {
  // Calls count from 1, so with busy_calls = 2 calls 1 and 2 are busy and call 3 is the first to
  // get the rule's own answer.
  if (call <= remote.busy_calls) return CallOutcome::kBusy;
  switch (remote.answer) {
    case AnswerKind::kFax: return CallOutcome::kDelivered;
    case AnswerKind::kBusy: return CallOutcome::kBusy;
    case AnswerKind::kNoAnswer: return CallOutcome::kNoAnswer;
    case AnswerKind::kNoDialTone: return CallOutcome::kNoDialTone;
    case AnswerKind::kVoice: return CallOutcome::kNotFaxMachine;
  }
  return CallOutcome::kFailed;
}

}  // namespace

std::string RemoteCsid(const RemoteMachine& remote, const std::string& digits) {
  return remote.csid.empty() ? digits.substr(0, kMaxCsidLength) : remote.csid;
}

const char* OutcomeWord(CallOutcome outcome) {
  switch (outcome) {
    case CallOutcome::kDelivered: return "delivered";
    case CallOutcome::kNoAnswer: return "no answer";
    case CallOutcome::kBusy: return "busy";
    case CallOutcome::kNoDialTone: return "no dial tone";
    case CallOutcome::kNotFaxMachine: return "not a fax machine";
    case CallOutcome::kHungUpPartway: return "hung up part-way";
    case CallOutcome::kFailed: return "failed";
  }
  return "failed";
}

Result DialRemote(const std::string& drive_root, const BoardSettings& settings,
                  const CallRequest& request, const SessionRunner& run, CallReport* report) {
  *report = CallReport();
  // Both checks come before the folder and the count, so a request that cannot be dialled makes no
  // folder and uses up no call number.
  const std::string digits = DialDigits(request.dial_string);
  if (digits.empty()) return Result::Error(-1, "no number to dial in \"" + request.dial_string + "\"");
  if (request.pages.empty()) return Result::Error(-1, "no pages to send to " + request.dial_string);
  const RemoteMachine remote = RemoteFor(settings, digits);
  RemoteFolder folder;
  int call = 0;
  Result r = RemoteFolder::Open(drive_root, digits, &folder);
  if (r.ok()) r = folder.CountCall(&call);
  if (!r.ok()) return r;

  CallLogEntry entry;
  entry.call = call;
  report->outcome = AnswerOf(remote, call);
  if (report->outcome == CallOutcome::kDelivered) {
    FaxSession session;
    r = run(remote, request, &session);
    // An error here leaves the call counted but not logged; a session that merely ended badly
    // comes back ok, with its outcome in session.
    if (!r.ok()) return r;
    report->connected = true;
    report->outcome = session.outcome;
    report->remote_csid = session.remote_csid;
    report->pages_delivered = session.pages_confirmed;
    report->seconds = session.seconds;
    entry.csid = session.caller_csid;
    // The log counts the pages the remote kept, the report those it confirmed; the two may differ.
    entry.pages = static_cast<int>(session.received.size());
    entry.bit_rate = session.bit_rate;
    entry.bad_rows = session.bad_rows;
    r = folder.KeepPages(call, session.received);
    if (!r.ok()) return r;
  }
  entry.result = OutcomeWord(report->outcome);
  return folder.Log(entry);
}

}  // namespace faxgate::boards
