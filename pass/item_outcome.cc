/*
 * Sets status, attempts left and notice on an item in memory; the caller has to write the item to
 * its list.
 */
#include "pass/item_outcome.h"

#include "lib/trace_log.h"

namespace faxgate::pass {

namespace {

void SetNotice(ListItem* item, std::string_view notice, NoticeLog log) {
  item->set_text(kNoticeTextField, notice);
  // The log call gets the item, so the new notice must be in it first.
  if (log == NoticeLog::kLogged) LogItemNotice(*item);
}

}  // namespace

void MarkSent(ListItem* item, std::string_view notice, NoticeLog log) {
  item->set_status(kStatusSent);
  item->set_attempts_left(0);
  SetNotice(item, notice, log);
}

void MarkRetried(ListItem* item, int32_t due, std::string_view notice, NoticeLog log) {
  item->set_attempts_left(static_cast<int16_t>(item->attempts_left() - 1));
  // Uses the count just lowered: 2 becomes 1 and stays pending, 1 becomes 0 and is rejected.
  item->set_status(item->attempts_left() > 0 ? kStatusPending : kStatusRejected);
  item->set_due_time(due);
  SetNotice(item, notice, log);
}

void MarkRejected(ListItem* item, std::string_view notice, NoticeLog log) {
  item->set_status(kStatusRejected);
  item->set_attempts_left(0);
  SetNotice(item, notice, log);
}

}  // namespace faxgate::pass
