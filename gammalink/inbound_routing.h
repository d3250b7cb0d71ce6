// Faxes received by the board, as listed in RECV.GFQ: each gets a local
// number, its pages are copied into INCOMING\, queued for printing in
// OUTTRAY\ or dropped, joined into one DCX file, and announced to the
// administrator in INLIST.
#ifndef FAXGATE_GAMMALINK_INBOUND_ROUTING_H_
#define FAXGATE_GAMMALINK_INBOUND_ROUTING_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dos/stream.h"
#include "gammalink/pass_context.h"
#include "gammalink/queue_flush.h"
#include "gammalink/queue_record_format.h"
#include "lib/list_format.h"
#include "pass/inbound_item.h"

namespace faxgate::gammalink {

inline constexpr const char kNextFileCounter[] = "NEXTFILE";
inline constexpr int kFilesPerItem = 10;

// Routes every record of RECV.GFQ; items go to inlist (which may be none
// when the routing writes no items). 0, or -1 when a board program could not
// be started (the routing stops there).
// The records of the kept copies come first, then RECV.GFQ's. Each record
// is routed once: what a stopped pass did of it is taken from the journal.
// -1 also when a fax could not be announced or the journal not written (the
// copies are kept for a later pass).
int RouteReceivedFaxes(PassContext* pass, dos::Stream* inlist, const FlushOutcome& flushed);

// Board letter, fax number and page of a board or inbound page name.
int faxnamesplit(std::string_view path, char* letter, int* fax, int* page);
// INCOMING\<letter><nnn>P<ppp>.DCX
int faxnamemerge(std::string* name, char letter, int fax, int page);

// The next local number, 2..999 and round again, kept in NEXTFILE.
int NextFileNumber();

// Copies the fax's pages into INCOMING\ under a local number no earlier
// fax's files hold, then queues the board's pages for printing or deletes
// them. The record's received file becomes the inbound name of page 1.
// 0, or -1 when no local number is free (the board's pages stay).
// local is the number to use, 0 to choose one (ChooseLocalNumber). Pages a
// stopped pass copied and took from the board already are left as they are.
int MoveRecvFile(QueueRecord* record, const pass::RouteFlags& routing, int local = 0);

// A local number no earlier fax's files hold, counted on in NEXTFILE; 0 when
// none is free (said to the administrator).
int ChooseLocalNumber(const QueueRecord& record);

// Fills item for up to ten files of the fax from the first one.
// The renames of inbound files to their size names, as "from", "to".
using Renames = std::vector<std::pair<std::string, std::string>>;

// Fills item for up to ten files of the fax from the first one; the files
// are named by the names they take after the renames it adds.
int getinbound(PassContext* pass, const QueueRecord& record, ListItem* item, int first, int file_count,
               Renames* renames);

int MakeInboundItem(PassContext* pass, const QueueRecord& record, ListItem* item, const std::string& files,
                    int first, int last, int file_count);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_INBOUND_ROUTING_H_
