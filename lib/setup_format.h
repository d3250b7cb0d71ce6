// Layout of the setup files SETUP\ADM.WDP and SETUP\SRV.WDP.
//
// Each file begins with a 246-byte setup header that the readers skip.
// ADM.WDP then holds one 1150-byte admin record; SRV.WDP holds 1684-byte
// service records. Integers are little-endian; text fields are 80 bytes,
// NUL-terminated and NUL-padded.
#ifndef FAXGATE_LIB_SETUP_FORMAT_H_
#define FAXGATE_LIB_SETUP_FORMAT_H_

#include <cstddef>

namespace faxgate {

inline constexpr const char kAdminFile[] = "SETUP\\ADM.WDP";
inline constexpr const char kServiceFile[] = "SETUP\\SRV.WDP";

inline constexpr size_t kSetupHeaderSize = 246;
inline constexpr size_t kSetupTextWidth = 80;

// Admin record (1150 bytes): 110 leading bytes, then thirteen 80-byte texts.
inline constexpr size_t kAdminRecordSize = 1150;
namespace admin {
inline constexpr size_t kAdministrator = 110;
inline constexpr size_t kIncomingFaxTo = 430;  // "Administrator", "Printer" or "Both"
inline constexpr size_t kPrinterDriver = 510;
inline constexpr size_t kWatchdogMinutes = 590;
}  // namespace admin
static_assert(110 + 13 * kSetupTextWidth == kAdminRecordSize);
static_assert(kSetupHeaderSize + kAdminRecordSize == 1396);

// Service record (1684 bytes).
inline constexpr size_t kServiceRecordSize = 1684;
namespace service {
inline constexpr size_t kName = 2;
inline constexpr size_t kTypeText = 242;     // "EMS", "FAX" or "TLX"
inline constexpr size_t kFaxNumber = 402;    // the gateway's own fax number
inline constexpr size_t kMaxAttempts = 482;  // decimal text
inline constexpr size_t kDialPrefix = 1282;
inline constexpr size_t kVoiceNumber = 1362;
inline constexpr size_t kCoverTop = 1442;
inline constexpr size_t kCoverBottom = 1522;
inline constexpr size_t kClass = 1682;  // 16-bit: 0 EMS, 1 TLX, 2 FAX
}  // namespace service
static_assert(2 + 21 * kSetupTextWidth == service::kClass);  // word, 21 texts
static_assert(service::kClass + 2 == kServiceRecordSize);

inline constexpr int kClassEms = 0;
inline constexpr int kClassTlx = 1;
inline constexpr int kClassFax = 2;
inline constexpr int kClassAny = 3;

}  // namespace faxgate

#endif  // FAXGATE_LIB_SETUP_FORMAT_H_
