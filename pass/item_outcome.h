// What becomes of an outbound item a pass has worked on: sent, tried again
// or rejected, with the notice for its sender. The notice texts are the
// board's own; the rules are the same for every board.
#ifndef FAXGATE_PASS_ITEM_OUTCOME_H_
#define FAXGATE_PASS_ITEM_OUTCOME_H_

#include <cstdint>
#include <string_view>

#include "lib/list_format.h"

namespace faxgate::pass {

// Whether the notice also goes to the trace log as the sender's.
enum class NoticeLog { kLogged, kNotLogged };

// Sent: the item is done.
void MarkSent(ListItem* item, std::string_view notice, NoticeLog log = NoticeLog::kLogged);

// Failed for now: one attempt less, pending again and due at due; the last
// allowed attempt ends the item as rejected.
void MarkRetried(ListItem* item, int32_t due, std::string_view notice, NoticeLog log = NoticeLog::kLogged);

// Rejected: the item ends for good.
void MarkRejected(ListItem* item, std::string_view notice, NoticeLog log = NoticeLog::kLogged);

}  // namespace faxgate::pass

#endif  // FAXGATE_PASS_ITEM_OUTCOME_H_
