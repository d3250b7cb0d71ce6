// Receive record of \CFAX\INCOMING.CFX: the board appends one a received fax,
// the pass reads them (53 bytes, little-endian, no header):
//   0  hour, minute, second, month, day, weekday, year   7 x 2
//  14  csid        21  sending station, NUL-terminated, as received
//  35  base_name   10  the received set \CFAX\<base>.001 ..., NUL-terminated
//  45  pages        2  unsigned
//  47  size         4  unsigned
//  51  status       2  signed
#ifndef FAXGATE_CFAX_RECEIVE_RECORD_FORMAT_H_
#define FAXGATE_CFAX_RECEIVE_RECORD_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace faxgate::cfax {

namespace rxrec {
inline constexpr size_t kTime = 0;
inline constexpr size_t kTimeFields = 7;
inline constexpr size_t kCsid = 14;
inline constexpr size_t kCsidWidth = 21;
inline constexpr size_t kBaseName = 35;
inline constexpr size_t kBaseNameWidth = 10;
inline constexpr size_t kPages = 45;
inline constexpr size_t kSize = 47;
inline constexpr size_t kStatus = 51;
inline constexpr size_t kRecordSize = 53;
static_assert(kTime + 2 * kTimeFields == kCsid);
static_assert(kCsid + kCsidWidth == kBaseName && kBaseName + kBaseNameWidth == kPages);
static_assert(kPages + 2 == kSize && kSize + 4 == kStatus && kStatus + 2 == kRecordSize);
}  // namespace rxrec

struct ReceiveRecord {
  // hour, minute, second, month, day, weekday, year, as the board keeps them
  std::array<uint16_t, rxrec::kTimeFields> time{};
  std::string csid;       // as stored: see DecodeCsid for the readable form
  std::string base_name;
  uint16_t pages = 0;
  uint32_t size = 0;
  int16_t status = 0;
};

ReceiveRecord DecodeReceiveRecord(const unsigned char* bytes);
// Texts longer than their field are cut so that a NUL always ends them.
void EncodeReceiveRecord(const ReceiveRecord& record, unsigned char* bytes);

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_RECEIVE_RECORD_FORMAT_H_
