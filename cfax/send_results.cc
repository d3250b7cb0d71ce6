#include "cfax/send_results.h"

#include <cstdarg>
#include <cstdio>

#include "cfax/board_toolset.h"
#include "cfax/fax_job.h"
#include "lib/strutil.h"
#include "lib/trace_log.h"

namespace faxgate::cfax {

namespace {

void Finish(ListItem* item, int16_t status) {
  item->set_status(status);
  item->set_attempts_left(0);
}

}  // namespace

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
      return nullptr;
  }
}

void RecordJobError(const PassContext& pass, ListItem* item, int error, std::string_view file,
                    std::string* console) {
  Finish(item, kStatusRejected);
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
    case kStoppedByBreak:
      *console = FormatText("Fax from %s to %s aborted.\n", item->sender().c_str(),
                            item->recipient().c_str());
      notice = FormatText("Your message was aborted on %s.", pass.date_text.c_str());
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
  item->set_text(kNoticeTextField, notice);
}

void RecordSendResult(const PassContext& pass, ListItem* item, int result, int pages, int seconds,
                      std::string* console) {
  const std::string sender = item->sender();
  const std::string recipient = item->recipient();
  const std::string number = item->fax_number();
  const int shown_seconds = static_cast<int16_t>(seconds);
  std::string notice;
  const char* reason = SendFailureReason(result);
  if (result == kSendOk) {
    Finish(item, kStatusSent);
    *console = FormatText("Confirmed from %s to %s at %s.\n   %d pages sent in %d seconds.\n",
                          sender.c_str(), recipient.c_str(), number.c_str(), pages, shown_seconds);
    notice =
        FormatText("Confirmed to %s at %s on %s. |  %d pages sent in %d seconds.",
                   recipient.c_str(), number.c_str(), pass.date_text.c_str(), pages, shown_seconds);
  } else if (reason) {
    if (result == kSendBadFileName) {
      Finish(item, kStatusRejected);
    } else {
      // Conditions that may clear by themselves: tried again by the next run.
      item->set_status(kStatusPending);
      item->set_attempts_left(static_cast<int16_t>(item->attempts_left() - 1));
      item->set_due_time(pass.pass_start);
    }
    *console = FormatText("Error in fax from %s to %s at %s.\n   Reason: %s.\n", sender.c_str(),
                          recipient.c_str(), number.c_str(), reason);
    notice = FormatText("Last attempt on %s failed. | Reason: %s.", pass.date_text.c_str(), reason);
  } else if (result == kSendAborted || result == kStoppedByBreak) {
    Finish(item, kStatusRejected);
    *console = FormatText("Fax from %s to %s aborted.\n", sender.c_str(), recipient.c_str());
    notice = FormatText("Your message was aborted on %s.", pass.date_text.c_str());
  } else {
    Finish(item, kStatusRejected);
    *console = FormatText("Unrecognized error %d in fax from %s to %s.", result, sender.c_str(),
                          recipient.c_str());
    notice = FormatText("Unrecognized error %d sending fax -- notify administrator.", result);
  }
  // The last allowed attempt ends the item.
  if (item->status() != kStatusSent && item->attempts_left() <= 0) {
    item->set_status(kStatusRejected);
  }
  item->set_text(kNoticeTextField, notice);
  LogItemNotice(*item);
}

}  // namespace faxgate::cfax
