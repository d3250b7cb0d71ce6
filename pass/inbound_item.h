// A received fax announced to the mail side: the route it takes, INLIST
// opened for it, its inbound item and the item's trace entry.
#ifndef FAXGATE_PASS_INBOUND_ITEM_H_
#define FAXGATE_PASS_INBOUND_ITEM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/stream.h"
#include "lib/list_format.h"
#include "lib/result.h"

namespace faxgate::pass {

// Where received faxes go, from the incoming-fax setting: "Administrator"
// (an INLIST item), "Printer" (the print queue) or "Both"; any other
// setting counts as "Administrator".
struct RouteFlags {
  bool administrator = true;
  bool printer = false;
};
RouteFlags RouteOf(std::string_view incoming_fax_to);

// INLIST opened for appending, or none when it has a bad header or cannot
// be opened or created. It is opened before any fax is moved: a fax taken
// from the board and not announced is lost to the mail side.
dos::StreamPtr OpenInlistForRouting();

// What an inbound item says beyond what every one holds.
struct InboundFields {
  int16_t number = 1;
  std::string files;
  std::string recipient;
  std::string notice;
};

// An inbound item from the administrator's point of view: a pending FAX
// item with one attempt, "( )" as its sender and fax number.
ListItem MakeInboundItem(const InboundFields& fields);

// Appends the item and flushes it at once, so that a disk that does not take
// it is found out before the next fax is moved, not when INLIST is closed.
Result AnnounceInbound(dos::Stream& inlist, const ListItem& item);

// True when INLIST already holds an item byte for byte: a crashed pass
// appended it and did not live to note that.
bool InlistHolds(const ListItem& item);

// Keeps a damaged receive record for the administrator: its bytes in
// <dir>\BADREC.001 (the first free number; the current directory when dir
// is empty), said on the console and in the trace log, the fax's pages
// staying where they are. Returns the name, empty when it could not be
// written.
std::string KeepBadRecord(std::string_view dir, std::string_view bytes);

// The trace entry of a received fax: to address, as the administrator's
// (to_admin) or as an ordinary recipient's.
void LogInbound(std::string_view address, bool to_admin, std::string_view text);

}  // namespace faxgate::pass

#endif  // FAXGATE_PASS_INBOUND_ITEM_H_
