// Layout of a CFAX page file.
//
// A page file is the 100-byte header below, then the page data: the byte
// 0x69, each line's codes closed by 0x69 (or a single 0x7F for a white
// line), and the end mark of six 0x69. All integers are little-endian; the
// header is packed.
#ifndef FAXGATE_FLIPSET_CFAX_FORMAT_H_
#define FAXGATE_FLIPSET_CFAX_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dos/endian.h"

namespace flipset {

// Header cfxfhead (100 bytes): offset, width, field.
namespace cfxhead {
// Offsets count from the start of the file, and EncodeCfxHead and DecodeCfxHead both use them, so
// moving one changes reading and writing together.
inline constexpr size_t kFileId = 0;          // 4, 80 01 40 02
inline constexpr size_t kHour = 4;            // 2
inline constexpr size_t kMinute = 6;          // 2
inline constexpr size_t kSecond = 8;          // 2
inline constexpr size_t kMonth = 10;          // 2
inline constexpr size_t kDay = 12;            // 2
inline constexpr size_t kWeekday = 14;        // 2
inline constexpr size_t kYear = 16;           // 2
inline constexpr size_t kRemoteId = 18;       // 21
inline constexpr size_t kFileName = 39;       // 10
inline constexpr size_t kPage = 49;           // 2
inline constexpr size_t kSize = 51;           // 4
inline constexpr size_t kStatus = 55;         // 2
inline constexpr size_t kLocalId = 57;        // 21
inline constexpr size_t kResolution = 78;     // 1: 0 standard, 2 fine
inline constexpr size_t kPictureStart = 79;   // 1
inline constexpr size_t kReserved = 80;       // 20
inline constexpr size_t kHeadSize = 100;
// These checks chain each offset to the end of the field before it, from kYear to kResolution,
// then tie kReserved to the header's end: 18 + 21 = 39, 39 + 10 = 49, 80 + 20 = 100. A width
// changed without moving its neighbours stops the build.
static_assert(kYear + 2 == kRemoteId && kRemoteId + 21 == kFileName);
static_assert(kFileName + 10 == kPage && kPage + 2 == kSize && kSize + 4 == kStatus);
static_assert(kStatus + 2 == kLocalId && kLocalId + 21 == kResolution);
static_assert(kReserved + 20 == kHeadSize);
}  // namespace cfxhead

// WritePageFile splits a page made in memory here: the first 100 bytes go out as the header, the
// rest as lines and end mark.
inline constexpr size_t kCfxHeadSize = cfxhead::kHeadSize;
inline constexpr std::array<unsigned char, 4> kCfxFileId = {0x80, 0x01, 0x40, 0x02};
// The conversion to PCX tests for this value alone and writes such a page's lines twice, so 1100
// standard lines become 2200. Any other value is taken as fine.
inline constexpr uint8_t kCfxStandard = 0;  // 98 lines per inch
inline constexpr uint8_t kCfxFine = 2;      // 196 lines per inch

// Six 0x69 end the page data.
inline constexpr unsigned char kCfxEndMark[6] = {0x69, 0x69, 0x69, 0x69, 0x69, 0x69};

// The header in memory, not an image of the file: page sits at odd offset 49 on disk, where a
// compiler normally pads to 50. Copying the struct whole would therefore shift the later fields;
// use the two functions below.
struct cfxfhead {
  std::array<unsigned char, 4> fileid{};
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t second = 0;
  int16_t month = 0;
  int16_t day = 0;
  int16_t weekday = 0;
  int16_t year = 0;
  std::array<unsigned char, 21> remote_id{};
  std::array<unsigned char, 10> file_name{};
  int16_t page = 0;
  int32_t size = 0;
  int16_t status = 0;
  std::array<unsigned char, 21> local_id{};
  uint8_t resolution = 0;
  uint8_t picture_start = 0;
  std::array<unsigned char, 20> reserved{};
};

// p must have room for 100 bytes. The fields leave no gaps, so every byte is overwritten and the
// buffer needs no clearing first.
inline void EncodeCfxHead(const cfxfhead& h, unsigned char* p) {
  using namespace cfxhead;
  std::memcpy(p + kFileId, h.fileid.data(), 4);
  dos::EncodeI16(p + kHour, h.hour);
  dos::EncodeI16(p + kMinute, h.minute);
  dos::EncodeI16(p + kSecond, h.second);
  dos::EncodeI16(p + kMonth, h.month);
  dos::EncodeI16(p + kDay, h.day);
  dos::EncodeI16(p + kWeekday, h.weekday);
  dos::EncodeI16(p + kYear, h.year);
  // The character fields are copied at full width, with no terminator added or looked for.
  std::memcpy(p + kRemoteId, h.remote_id.data(), 21);
  std::memcpy(p + kFileName, h.file_name.data(), 10);
  dos::EncodeI16(p + kPage, h.page);
  // Little-endian, so a size of 1000 is stored as E8 03 00 00 at offsets 51 to 54.
  dos::EncodeI32(p + kSize, h.size);
  dos::EncodeI16(p + kStatus, h.status);
  std::memcpy(p + kLocalId, h.local_id.data(), 21);
  p[kResolution] = h.resolution;
  p[kPictureStart] = h.picture_start;
  std::memcpy(p + kReserved, h.reserved.data(), 20);
}

// p must hold 100 readable bytes. Nothing is validated here, the id included, so the caller has to
// compare fileid with kCfxFileId.
inline cfxfhead DecodeCfxHead(const unsigned char* p) {
  using namespace cfxhead;
  cfxfhead h;
  std::memcpy(h.fileid.data(), p + kFileId, 4);
  h.hour = dos::DecodeI16(p + kHour);
  h.minute = dos::DecodeI16(p + kMinute);
  h.second = dos::DecodeI16(p + kSecond);
  h.month = dos::DecodeI16(p + kMonth);
  h.day = dos::DecodeI16(p + kDay);
  h.weekday = dos::DecodeI16(p + kWeekday);
  h.year = dos::DecodeI16(p + kYear);
  std::memcpy(h.remote_id.data(), p + kRemoteId, 21);
  std::memcpy(h.file_name.data(), p + kFileName, 10);
  h.page = dos::DecodeI16(p + kPage);
  h.size = dos::DecodeI32(p + kSize);
  h.status = dos::DecodeI16(p + kStatus);
  std::memcpy(h.local_id.data(), p + kLocalId, 21);
  h.resolution = p[kResolution];
  h.picture_start = p[kPictureStart];
  std::memcpy(h.reserved.data(), p + kReserved, 20);
  return h;
}

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_CFAX_FORMAT_H_
