// The texts the GammaLink pass shows, logs and writes into items where the
// shared pass skeleton leaves the words to the board.
#ifndef FAXGATE_GAMMALINK_PASS_MESSAGES_H_
#define FAXGATE_GAMMALINK_PASS_MESSAGES_H_

#include "pass/outlist_rewrite.h"

namespace faxgate::gammalink::text {

// Without OUTLIST or its replacement the queues are not flushed either:
// both wait for a later pass.
inline constexpr const char kOutlistNotOpen[] = "OUTLIST cannot be opened: outbound faxes wait for a later pass";
inline const pass::OutlistTexts kOutlist = {
    .no_list = kOutlistNotOpen,
    .no_replacement = kOutlistNotOpen,
    .item_not_written = "OUTLIST kept as it was: an item could not be written to its replacement",
    .not_replaced = "OUTLIST kept as it was: its replacement could not be put in place",
};

inline constexpr const char kInlistNotOpen[] =
    "INLIST cannot be opened: received faxes stay with the board for a later pass";
inline constexpr const char kInlistNotWhole[] =
    "INLIST could not be written whole: check the received faxes in INCOMING";
// With the files of the item.
inline constexpr const char kInboundNotAnnounced[] = "INLIST write failed: %s kept in INCOMING, not announced";
inline constexpr const char kEndExecution[] = "End execution.";
// A queue copy, the bytes of its last record, the size of a record.
inline constexpr const char kCutQueueCopy[] =
    "%s ends in a cut record (%d of %d bytes): the job or fax it names is not read in this pass";

// The journal of a stopped pass.
inline constexpr const char kCopyNotKept[] =
    "%s of a stopped pass cannot be kept: the board's queues are not flushed in this pass";
inline constexpr const char kFlushNotJournaled[] =
    "The pass journal cannot be written: the Sent and Received queues are not flushed in this pass";
inline constexpr const char kNotHanded[] = "Item %d not submitted: the pass journal cannot be written";
inline constexpr const char kHandedFound[] = "Item %d: the stopped pass had submitted it as event %d";
inline constexpr const char kReceiveNotJournaled[] =
    "The pass journal cannot be written: received faxes are kept for a later pass";

inline constexpr const char kDiskFaultPages[] =
    "Disk fault while the pages of %s were copied: the fax waits for a later pass";
inline constexpr const char kDiskFaultDcx[] =
    "Disk fault while the DCX file of %s was made: its pages are announced one by one";

// Notices of outbound items.
inline constexpr const char kDeletedByAdministrator[] = "Submitted fax was deleted by administrator";
inline constexpr const char kConfirmedNotice[] =
    "Confirmed to CSID %s on %s |  %d items sent after %d attempts in %d seconds.";
inline constexpr const char kFailedNotice[] = "Last attempt on %s failed. | Reason: %s.";
inline constexpr const char kWaitingNotice[] = "Waiting in queue as event %d on %s - status %d.";
inline constexpr const char kSubmittedNotice[] = "Submitted to fax process as event %d on %s";

// Notices and console lines of inbound items.
inline constexpr const char kReceivedNotice[] = "%d page fax received from %s";
inline constexpr const char kPartNotice[] = "|  This message contains only pages %d thru %d";
inline constexpr const char kReceivedConsole[] = "%d page fax from %s queued to %s.\n";

}  // namespace faxgate::gammalink::text

#endif  // FAXGATE_GAMMALINK_PASS_MESSAGES_H_
