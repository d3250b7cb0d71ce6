// The board's queues copied into files at the start of every pass, and the
// submitted faxes followed through them to a notice for the sender.
#ifndef FAXGATE_GAMMALINK_QUEUE_FLUSH_H_
#define FAXGATE_GAMMALINK_QUEUE_FLUSH_H_

#include <string>
#include <vector>

#include "dos/stream.h"
#include "gammalink/pass_context.h"
#include "gammalink/queue_record_format.h"
#include "lib/list_format.h"

namespace faxgate::gammalink {

inline constexpr const char kPendingQueueFile[] = "PEND.GFQ";
inline constexpr const char kSentQueueFile[] = "SENT.GFQ";
inline constexpr const char kControlDoneQueueFile[] = "CPST.GFQ";
inline constexpr const char kReceivedQueueFile[] = "RECV.GFQ";

// Which queues a pass copies: the Pending, Sent and Control Done queues only
// when it can write back what it learns from them, the Received queue only
// when it can announce what it routes.
struct FlushRequest {
  bool outbound = true;
  bool received = true;
};

// What the flushes gave. A flush is good when it ended with 0 and left its
// copy. A stale copy is one an earlier pass left that could not be deleted:
// its queue is not flushed and the copy is not read.
struct FlushOutcome {
  int last_status = 0;
  // Copies of the Sent and Received queues that passes stopped before their
  // outcomes reached the lists left behind, oldest first: read after this
  // pass's own copies, deleted once the lists hold what they say.
  std::vector<std::string> kept_sent;
  std::vector<std::string> kept_received;
  bool pending_good = false;
  bool sent_good = false;
  bool received_good = false;
  bool pending_stale = false;
  bool sent_stale = false;
  bool received_stale = false;
};

// Moves aside the copies a stopped pass left (named in the journal), then
// flushes; the journal notes the flush before any queue is purged.
FlushOutcome FlushQueues(PassContext* pass, FlushRequest request);

// Deletes the kept copies once the lists hold their outcomes.
void DropKeptCopies(const FlushOutcome& flushed);

// Reads the next record of a queue copy; 0, or -1 at its end.
int ReadQueueRecord(dos::Stream& queue, QueueRecord* record);

// The job of an event: 0 when found in SENT.GFQ (queue number set to 3) or
// else in PEND.GFQ (set to 1), -1 when in neither. A stale copy is not read.
// A record already turned into an item's outcome (by the journal) is passed
// over. *raw gets the record as the copy holds it.
int FindJobRecord(const PassContext& pass, int event, QueueRecord* record, const FlushOutcome& flushed,
                  std::string* raw = nullptr);

// Updates a submitted item from its job's record: confirmed, failed (tried
// again or rejected), still waiting, or gone. A job found in neither copy
// counts as deleted only when both copies were made well; otherwise it stays
// submitted. 0, or -1 when the job was not found. *consumed gets the Sent
// record the outcome came from, when one did.
int CheckSubmittedFax(PassContext* pass, ListItem* item, const FlushOutcome& flushed,
                      std::string* consumed = nullptr);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_QUEUE_FLUSH_H_
