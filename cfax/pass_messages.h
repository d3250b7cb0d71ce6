// The texts the CFAX pass shows, logs and writes into items where the
// shared pass skeleton leaves the words to the board.
#ifndef FAXGATE_CFAX_PASS_MESSAGES_H_
#define FAXGATE_CFAX_PASS_MESSAGES_H_

#include "pass/outlist_rewrite.h"

namespace faxgate::cfax::text {

// A missing OUTLIST is made by OpenList; one that still cannot be opened
// leaves nothing to say beyond what the list operations said.
inline const pass::OutlistTexts kOutlist = {
    .no_list = "",
    .no_replacement = "OUTLIST cannot be rewritten: no fax sent in this run",
    .item_not_written = "OUTLIST write failed: old OUTLIST kept, no more faxes sent",
    .not_replaced = "OUTLIST could not be replaced: old OUTLIST kept",
};

inline constexpr const char kWaitingForIncoming[] = "Waiting for incoming";
inline constexpr const char kSending[] = "Sending mail when line is clear";
inline constexpr const char kEndExecution[] = "End execution";
// The journal of a crashed pass.
inline constexpr const char kSendUnanswered[] =
    "Item %d was being sent when the pass stopped: sent again, it may reach its recipient twice";
inline constexpr const char kJournalNotWritten[] = "The pass journal cannot be written: routing stopped, the rest waits for a later pass";
inline constexpr const char kItemNotJournaled[] = "Item %d not sent: the pass journal cannot be written\n";

// Inbound routing.
inline constexpr const char kNoIncoming[] = "No incoming mail to route";
inline constexpr const char kRouting[] = "Routing incoming mail";
inline constexpr const char kNoRouteDirectory[] = "%s cannot be created: received faxes left in \\CFAX";
inline constexpr const char kInlistNotOpen[] = "INLIST cannot be written: received faxes left in \\CFAX";
inline constexpr const char kBadBaseName[] = "Received fax with bad file name \"%.10s\" skipped";
inline constexpr const char kBadPageCount[] = "Received fax \"%.10s\" with bad page count %u skipped";
inline constexpr const char kNoFreeNumber[] = "INCOMING has no free fax number: received faxes left in \\CFAX";
inline constexpr const char kNotAnnounced[] = "INLIST write failed: fax %u not announced, routing stopped";
inline constexpr const char kCutRecord[] = "Receive log ends in a cut record (%u of %u bytes): skipped";
inline constexpr const char kReceivedNotice[] = "Fax mail  %d pages received from ";
inline constexpr const char kReceivedTrace[] = "Mail received from %.47s, %d page(s)\n";

// Notices of outbound items.
inline constexpr const char kConfirmedNotice[] = "Confirmed to %s at %s on %s. |  %d pages sent in %d seconds.";
inline constexpr const char kFailedNotice[] = "Last attempt on %s failed. | Reason: %s.";
inline constexpr const char kAbortedNotice[] = "Your message was aborted on %s.";
inline constexpr const char kUnrecognizedNotice[] = "Unrecognized error %d sending fax -- notify administrator.";

}  // namespace faxgate::cfax::text

#endif  // FAXGATE_CFAX_PASS_MESSAGES_H_
