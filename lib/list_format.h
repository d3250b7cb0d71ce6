// Layout of the transit lists TRANSITLIST\OUTLIST and TRANSITLIST\INLIST.
//
// List file: a 246-byte header, then 2234-byte items. All integers are
// little-endian; text fields are NUL-terminated, NUL-padded, at most
// width - 1 characters. An item keeps its 2234 bytes as read, so an item the
// pass does not change is written back byte for byte; the accessors decode
// and encode one field at a time.
#ifndef FAXGATE_LIB_LIST_FORMAT_H_
#define FAXGATE_LIB_LIST_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/endian.h"

namespace faxgate {

// List header (246 bytes):
//   0  banner       80  "\nThis is a binary file! Use ROSTERVU to display it.\n" 0x1A NUL
//  80  format_word   2  2
//  82  reserved      2  0
//  84  reserved      2  0
//  86  title        10  "List file" NUL
//  96  reserved    150  zero
inline constexpr size_t kListHeaderSize = 246;
inline constexpr size_t kListBannerOffset = 0;
inline constexpr size_t kListBannerWidth = 80;
inline constexpr size_t kListFormatWordOffset = 80;
inline constexpr size_t kListTitleOffset = 86;
inline constexpr size_t kListTitleWidth = 10;
inline constexpr const char kListBanner[] =
    "\nThis is a binary file! Use ROSTERVU to display it.\n";
inline constexpr const char kListTitle[] = "List file";
inline constexpr uint16_t kListFormatWord = 2;

using ListHeader = std::array<unsigned char, kListHeaderSize>;
// The header every new list gets.
ListHeader MakeListHeader();

// List item (2234 bytes): offset, width, field.
inline constexpr size_t kListItemSize = 2234;
namespace item {
inline constexpr size_t kItemNumber = 2;        // 2, signed
inline constexpr size_t kAttemptsLeft = 4;      // 2, signed
inline constexpr size_t kEventNumber = 6;       // 2, signed
inline constexpr size_t kService = 8;           // 9
inline constexpr size_t kFileList = 17;         // 540
inline constexpr size_t kSender = 557;          // 74
inline constexpr size_t kMessageRef = 631;      // 80
inline constexpr size_t kFaxNumber = 711;       // 80
inline constexpr size_t kRecipient = 791;       // 65
inline constexpr size_t kNoticeText = 856;      // 500
inline constexpr size_t kAuxAddress1 = 1356;    // 80
inline constexpr size_t kAuxAddress2 = 1436;    // 80
inline constexpr size_t kFaxOptions = 1516;     // 700
inline constexpr size_t kConnectSeconds = 2216; // 2, unsigned
inline constexpr size_t kPageCount = 2218;      // 1, unsigned
inline constexpr size_t kStatus = 2220;         // 2, signed
inline constexpr size_t kCreatedTime = 2222;    // 4, signed seconds since 1970 GMT
inline constexpr size_t kDueTime = 2226;        // 4, signed seconds since 1970 GMT
}  // namespace item

// A text field of the item: its offset and width.
struct TextField {
  size_t offset;
  size_t width;
};
inline constexpr TextField kServiceField{item::kService, 9};
inline constexpr TextField kFileListField{item::kFileList, 540};
inline constexpr TextField kSenderField{item::kSender, 74};
inline constexpr TextField kMessageRefField{item::kMessageRef, 80};
inline constexpr TextField kFaxNumberField{item::kFaxNumber, 80};
inline constexpr TextField kRecipientField{item::kRecipient, 65};
inline constexpr TextField kNoticeTextField{item::kNoticeText, 500};
inline constexpr TextField kAuxAddress1Field{item::kAuxAddress1, 80};
inline constexpr TextField kAuxAddress2Field{item::kAuxAddress2, 80};
inline constexpr TextField kFaxOptionsField{item::kFaxOptions, 700};

static_assert(item::kService + 9 == item::kFileList);
static_assert(item::kFileList + 540 == item::kSender);
static_assert(item::kSender + 74 == item::kMessageRef);
static_assert(item::kMessageRef + 80 == item::kFaxNumber);
static_assert(item::kFaxNumber + 80 == item::kRecipient);
static_assert(item::kRecipient + 65 == item::kNoticeText);
static_assert(item::kNoticeText + 500 == item::kAuxAddress1);
static_assert(item::kAuxAddress2 + 80 == item::kFaxOptions);
static_assert(item::kFaxOptions + 700 == item::kConnectSeconds);
static_assert(item::kDueTime + 4 + 4 == kListItemSize);

// Status codes.
inline constexpr int16_t kStatusSent = 0;
inline constexpr int16_t kStatusRejected = 1;
inline constexpr int16_t kStatusPending = 2;
inline constexpr int16_t kStatusSubmitted = 12;

struct ListItem {
  std::array<unsigned char, kListItemSize> bytes{};

  std::string text(TextField f) const { return dos::DecodeText(&bytes[f.offset], f.width); }
  void set_text(TextField f, std::string_view v) { dos::EncodeText(&bytes[f.offset], f.width, v); }

  int16_t item_number() const { return dos::DecodeI16(&bytes[item::kItemNumber]); }
  void set_item_number(int16_t v) { dos::EncodeI16(&bytes[item::kItemNumber], v); }
  int16_t attempts_left() const { return dos::DecodeI16(&bytes[item::kAttemptsLeft]); }
  void set_attempts_left(int16_t v) { dos::EncodeI16(&bytes[item::kAttemptsLeft], v); }
  int16_t event_number() const { return dos::DecodeI16(&bytes[item::kEventNumber]); }
  void set_event_number(int16_t v) { dos::EncodeI16(&bytes[item::kEventNumber], v); }
  uint16_t connect_seconds() const { return dos::DecodeU16(&bytes[item::kConnectSeconds]); }
  void set_connect_seconds(uint16_t v) { dos::EncodeU16(&bytes[item::kConnectSeconds], v); }
  uint8_t page_count() const { return bytes[item::kPageCount]; }
  void set_page_count(uint8_t v) { bytes[item::kPageCount] = v; }
  int16_t status() const { return dos::DecodeI16(&bytes[item::kStatus]); }
  void set_status(int16_t v) { dos::EncodeI16(&bytes[item::kStatus], v); }
  int32_t created_time() const { return dos::DecodeI32(&bytes[item::kCreatedTime]); }
  void set_created_time(int32_t v) { dos::EncodeI32(&bytes[item::kCreatedTime], v); }
  int32_t due_time() const { return dos::DecodeI32(&bytes[item::kDueTime]); }
  void set_due_time(int32_t v) { dos::EncodeI32(&bytes[item::kDueTime], v); }

  std::string service() const { return text(kServiceField); }
  std::string file_list() const { return text(kFileListField); }
  std::string sender() const { return text(kSenderField); }
  std::string fax_number() const { return text(kFaxNumberField); }
  std::string recipient() const { return text(kRecipientField); }
  std::string notice_text() const { return text(kNoticeTextField); }
  std::string fax_options() const { return text(kFaxOptionsField); }
};

}  // namespace faxgate

#endif  // FAXGATE_LIB_LIST_FORMAT_H_
