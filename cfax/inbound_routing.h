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

namespace faxgate::cfax {

// Receive record of \CFAX\INCOMING.CFX (53 bytes, little-endian):
//   0  hour, minute, second, month, day, weekday, year   7 x 2
//  14  csid        21  sending station, NUL-terminated, as received
//  35  base_name   10  the received set \CFAX\<base>.001 ..., NUL-terminated
//  45  pages        2  unsigned
//  47  size         4  unsigned
//  51  status       2  signed
namespace rxrec {
inline constexpr size_t kCsid = 14;
inline constexpr size_t kCsidWidth = 21;
inline constexpr size_t kBaseName = 35;
inline constexpr size_t kBaseNameWidth = 10;
inline constexpr size_t kPages = 45;
inline constexpr size_t kSize = 47;
inline constexpr size_t kStatus = 51;
inline constexpr size_t kRecordSize = 53;
static_assert(kCsid + kCsidWidth == kBaseName && kBaseName + kBaseNameWidth == kPages);
static_assert(kPages + 2 == kSize && kSize + 4 == kStatus && kStatus + 2 == kRecordSize);
}  // namespace rxrec

struct ReceiveRecord {
  std::string csid;
  std::string base_name;
  uint16_t pages = 0;
  int16_t status = 0;
};

ReceiveRecord DecodeReceiveRecord(const unsigned char* bytes);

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

struct RouteFlags {
  bool administrator = true;
  bool printer = false;
};

// The route of received faxes from the setup store.
RouteFlags GetRouteFlags();

// Routes every fax of the receive log, then deletes the board's receive
// logs. Returns 0.
int faxinroute(PassContext* pass);

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_INBOUND_ROUTING_H_
