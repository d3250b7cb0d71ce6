/*
 * Turns the numeric result of preparing or sending a fax into a console text for the operator and
 * a notice stored in the item. A job that fails in preparation goes through RecordJobError and is
 * rejected; one that reached the send step goes through RecordSendResult and is marked sent,
 * retried or rejected. SendFailureReason supplies the wording and also steers that second choice,
 * so adding a reason there changes how the item is treated.
 */
#include "cfax/send_results.h"

#include "cfax/board_toolset.h"
#include "cfax/pass_messages.h"
#include "cfax/fax_job.h"
#include "lib/strutil.h"
#include "pass/item_outcome.h"

namespace faxgate::cfax {

const char* SendFailureReason(int result) {
  switch (result) {
    case kSendNoAnswer:
      return "No answer from receiving fax machine";
    case kSendBusy:
      return "Telephone line busy";
    case kSendNoDialTone:
      return "No dial tone detected -- notify administrator";
    case kSendBadFileName:
      return "Invalid filename";
    default:
      // No reason is a normal answer: RecordSendResult then tests for an abort and finally falls
      // back to the unrecognized text.
      return nullptr;
  }
}

bool JobErrorHasReason(int error) {
  // Any code outside these four gives false, kNoPagesToSend included.
  return error == kConvertNoFonts || error == kConvertBadFormat || error == kConvertAborted ||
         error == kStoppedByBreak;
}

void RecordJobError(const PassContext& pass, ListItem* item, int error, std::string_view file,
                    std::string* console) {
  // The view need not end in a NUL, which %s requires, hence the copy.
  const std::string name(file);
  std::string notice;
  switch (error) {
    case kConvertNoFonts:
      *console = FormatText("Missing font files to convert %s.\n", name.c_str());
      notice = FormatText("Missing font files to convert %s", name.c_str());
      break;
    case kConvertBadFormat:
      *console = FormatText("Incorrect file format converting %s.\n", name.c_str());
      notice = FormatText("Incorrect file format converting %s", name.c_str());
      break;
    case kConvertAborted:
    // A break by the operator is treated as an aborted conversion. The sender's notice carries the
    // pass date and no file name.
    case kStoppedByBreak:
      *console = FormatText("Fax from %s to %s aborted.\n", item->sender().c_str(),
                            item->recipient().c_str());
      notice = FormatText(text::kAbortedNotice, pass.date_text.c_str());
      break;
    case kNoPagesToSend:
      *console = FormatText("No pages to send in fax from %s to %s.\n", item->sender().c_str(),
                            item->recipient().c_str());
      notice = "No pages to send in your message";
      break;
    default:
      *console =
          FormatText("Unrecognized file conversion error %d processing %s.\n", error, name.c_str());
      notice =
          FormatText("Unrecognized file conversion error %d processing %s", error, name.c_str());
      break;
  }
  // Nothing was sent: the trace log has nothing to say of it.
  pass::MarkRejected(item, notice, pass::NoticeLog::kNotLogged);
}

void RecordSendResult(const PassContext& pass, ListItem* item, int result, int pages, int seconds,
                      std::string* console) {
  // Local copies keep the c_str() pointers below valid while the item is being marked.
  const std::string sender = item->sender();
  const std::string recipient = item->recipient();
  const std::string number = item->fax_number();
  const char* date = pass.date_text.c_str();
  // Shown as a signed 16-bit number: 32767 stays 32767, 32768 becomes -32768.
  const int shown_seconds = static_cast<int16_t>(seconds);
  const char* reason = SendFailureReason(result);
  // The order of tests matters: success first, then results with a reason, then aborts, then
  // everything else. A busy line has a reason, so it never reaches the abort test.
  if (result == kSendOk) {
    *console = FormatText("Confirmed from %s to %s at %s.\n   %d pages sent in %d seconds.\n",
                          sender.c_str(), recipient.c_str(), number.c_str(), pages, shown_seconds);
    pass::MarkSent(item, FormatText(text::kConfirmedNotice, recipient.c_str(), number.c_str(), date, pages,
                                    shown_seconds));
  } else if (reason) {
    *console = FormatText("Error in fax from %s to %s at %s.\n   Reason: %s.\n", sender.c_str(),
                          recipient.c_str(), number.c_str(), reason);
    const std::string notice = FormatText(text::kFailedNotice, date, reason);
    // The one result with a reason that is not retried: the same file name would fail again in the
    // next run.
    if (result == kSendBadFileName) {
      pass::MarkRejected(item, notice);
    } else {
      // Conditions that may clear by themselves: tried again by the next run.
      pass::MarkRetried(item, pass.pass_start, notice);
    }
  } else if (result == kSendAborted || result == kStoppedByBreak) {
    *console = FormatText("Fax from %s to %s aborted.\n", sender.c_str(), recipient.c_str());
    pass::MarkRejected(item, FormatText(text::kAbortedNotice, date));
  } else {
    *console = FormatText("Unrecognized error %d in fax from %s to %s.", result, sender.c_str(),
                          recipient.c_str());
    // An unknown code is rejected, not retried, so it cannot keep an item in the queue run after
    // run.
    pass::MarkRejected(item, FormatText(text::kUnrecognizedNotice, result));
  }
}

}  // namespace faxgate::cfax
