// Received faxes: taken out of the board's directory under a number of the
// gateway's own, joined into one DCX file for the administrator and/or
// queued in OUTTRAY\ for printing, and announced with an INLIST item.
#ifndef FAXGATE_CFAX_INBOUND_ROUTING_H_
#define FAXGATE_CFAX_INBOUND_ROUTING_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cfax/gateway_pass.h"
#include "cfax/receive_record_format.h"
#include "pass/inbound_item.h"

namespace faxgate::cfax {

inline constexpr const char kNextFile[] = "NEXTFILE";

// INCOMING\<n>.001 for the next inbound number n of NEXTFILE, which then
// holds the number after it. A number whose INCOMING\<n>.??? files exist is
// passed over, so an earlier fax is never overwritten. 0, or -1 when every
// number is taken.
int NextIncomingName(std::string* name);

// The sender's identifier in readable form: "unknown CSID" when empty or
// beginning with a blank or 0x04; as stored for a negative status;
// otherwise reversed, each character bit-reversed, blanks left out.
std::string DecodeCsid(const ReceiveRecord& record);

// A base name the pass can use in paths: 1 to 8 characters, none of them
// a path or wildcard character.
bool IsPlainBaseName(std::string_view name);

using pass::RouteFlags;

// The route of received faxes from the setup store: the incoming-fax
// setting, but the administrator only when no print driver is set up.
RouteFlags GetRouteFlags();

// Routes every fax of the receive log, then deletes the board's receive
// logs. Returns 0.
int faxinroute(PassContext* pass);

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_INBOUND_ROUTING_H_
