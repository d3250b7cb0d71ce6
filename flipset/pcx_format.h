// Layout of a PCX image header (ZSoft PCX, 128 bytes, packed, little-endian).
//
// Line data follows the header: each line run-length coded, one plane
// after the other, linelen bytes per plane before coding.
#ifndef FAXGATE_FLIPSET_PCX_FORMAT_H_
#define FAXGATE_FLIPSET_PCX_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dos/endian.h"

namespace flipset {

// Header pcxfhead (128 bytes): offset, width, field.
namespace pcxhead {
inline constexpr size_t kManuId = 0;     // 1, 10
inline constexpr size_t kVersion = 1;    // 1, 3
inline constexpr size_t kEncoding = 2;   // 1, 1 = run-length
inline constexpr size_t kPixBits = 3;    // 1, bits per pixel per plane
inline constexpr size_t kWinMinX = 4;    // 2
inline constexpr size_t kWinMinY = 6;    // 2
inline constexpr size_t kWinMaxX = 8;    // 2
inline constexpr size_t kWinMaxY = 10;   // 2
inline constexpr size_t kHoriRes = 12;   // 2, dots per inch across
inline constexpr size_t kVertRes = 14;   // 2, lines per inch
inline constexpr size_t kPalette = 16;   // 48, 16 x RGB
inline constexpr size_t kReserved = 64;  // 1
inline constexpr size_t kPlanes = 65;    // 1
inline constexpr size_t kLineLen = 66;   // 2, bytes per plane and line
inline constexpr size_t kPaltInfo = 68;  // 2
inline constexpr size_t kFiller = 70;    // 58
inline constexpr size_t kHeadSize = 128;
static_assert(kVertRes + 2 == kPalette && kPalette + 48 == kReserved);
static_assert(kReserved + 1 == kPlanes && kPlanes + 1 == kLineLen);
static_assert(kLineLen + 2 == kPaltInfo && kPaltInfo + 2 == kFiller);
static_assert(kFiller + 58 == kHeadSize);
}  // namespace pcxhead

inline constexpr size_t kPcxHeadSize = pcxhead::kHeadSize;
inline constexpr uint8_t kPcxManufacturer = 10;
inline constexpr uint8_t kPcxVersion = 3;
inline constexpr uint8_t kPcxRunLength = 1;

struct pcxfhead {
  uint8_t manuid = 0;
  uint8_t version = 0;
  uint8_t encoding = 0;
  uint8_t pixbits = 0;
  int16_t winminx = 0;
  int16_t winminy = 0;
  int16_t winmaxx = 0;
  int16_t winmaxy = 0;
  int16_t horires = 0;
  int16_t vertres = 0;
  std::array<unsigned char, 48> palette{};
  uint8_t reserved = 0;
  uint8_t planes = 0;
  int16_t linelen = 0;
  int16_t paltinfo = 0;
  std::array<unsigned char, 58> filler{};
};

inline void EncodePcxHead(const pcxfhead& h, unsigned char* p) {
  using namespace pcxhead;
  p[kManuId] = h.manuid;
  p[kVersion] = h.version;
  p[kEncoding] = h.encoding;
  p[kPixBits] = h.pixbits;
  dos::EncodeI16(p + kWinMinX, h.winminx);
  dos::EncodeI16(p + kWinMinY, h.winminy);
  dos::EncodeI16(p + kWinMaxX, h.winmaxx);
  dos::EncodeI16(p + kWinMaxY, h.winmaxy);
  dos::EncodeI16(p + kHoriRes, h.horires);
  dos::EncodeI16(p + kVertRes, h.vertres);
  std::memcpy(p + kPalette, h.palette.data(), 48);
  p[kReserved] = h.reserved;
  p[kPlanes] = h.planes;
  dos::EncodeI16(p + kLineLen, h.linelen);
  dos::EncodeI16(p + kPaltInfo, h.paltinfo);
  std::memcpy(p + kFiller, h.filler.data(), 58);
}

inline pcxfhead DecodePcxHead(const unsigned char* p) {
  using namespace pcxhead;
  pcxfhead h;
  h.manuid = p[kManuId];
  h.version = p[kVersion];
  h.encoding = p[kEncoding];
  h.pixbits = p[kPixBits];
  h.winminx = dos::DecodeI16(p + kWinMinX);
  h.winminy = dos::DecodeI16(p + kWinMinY);
  h.winmaxx = dos::DecodeI16(p + kWinMaxX);
  h.winmaxy = dos::DecodeI16(p + kWinMaxY);
  h.horires = dos::DecodeI16(p + kHoriRes);
  h.vertres = dos::DecodeI16(p + kVertRes);
  std::memcpy(h.palette.data(), p + kPalette, 48);
  h.reserved = p[kReserved];
  h.planes = p[kPlanes];
  h.linelen = dos::DecodeI16(p + kLineLen);
  h.paltinfo = dos::DecodeI16(p + kPaltInfo);
  std::memcpy(h.filler.data(), p + kFiller, 58);
  return h;
}

// A one-plane, one-bit page whose palette holds white (FFFFFF) at entry 0
// and black (000000) at entry 1 has bit 0 white; netpbm writes one-colour
// pages that way. Every other page has bit 1 white.
inline bool PcxWhiteIsZero(const pcxfhead& h) {
  static constexpr unsigned char kWhiteBlack[6] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00};
  return h.pixbits == 1 && h.planes == 1 && std::memcmp(h.palette.data(), kWhiteBlack, 6) == 0;
}

// Width and height the header's window gives (may be 0 or negative in a
// damaged header).
inline int PcxWidth(const pcxfhead& h) { return h.winmaxx - h.winminx + 1; }
inline int PcxHeight(const pcxfhead& h) { return h.winmaxy - h.winminy + 1; }

// The kinds of page PCX writers make, by bits per pixel and planes:
//   kBilevel  1 bit in any number of planes; a pixel is black where any
//             plane has it black (netpbm writes 3 to 8 colours so)
//   kIndexed  2 or 4 bits in 1 plane with the header's 16-colour palette, or
//             8 bits in 1 plane with the 256-colour palette after the image
//             data (0x0C and 768 bytes); grey levels when the palette is
//             missing (8-bit grey pages have none)
//   kRgb      8 bits in each of 3 planes: red, green, blue (ImageMagick
//             writes every page so)
// Anything else no writer makes: kNone.
enum class PcxKind { kNone, kBilevel, kIndexed, kRgb };

[[nodiscard]] inline PcxKind PcxKindOf(const pcxfhead& h) {
  if (h.planes == 0) return PcxKind::kNone;
  if (h.pixbits == 1) return PcxKind::kBilevel;
  if (h.planes == 1 && (h.pixbits == 2 || h.pixbits == 4 || h.pixbits == 8)) return PcxKind::kIndexed;
  if (h.planes == 3 && h.pixbits == 8) return PcxKind::kRgb;
  return PcxKind::kNone;
}

// True when each plane's linelen bytes hold the header's width.
[[nodiscard]] inline bool PcxLineHoldsWidth(const pcxfhead& h) {
  return static_cast<long long>(h.linelen) * 8 >= static_cast<long long>(h.pixbits) * PcxWidth(h);
}

// The 256-colour palette after the image data: its marker and size.
inline constexpr unsigned char kPcxPaletteMark = 0x0C;
inline constexpr size_t kPcxTailPaletteSize = 1 + 768;

// A colour is black when its luminance (ITU-R 601 weights) is below half:
// pure black and pure white sources keep exactly their pixels.
[[nodiscard]] inline bool PcxColourIsBlack(unsigned r, unsigned g, unsigned b) {
  return 299 * r + 587 * g + 114 * b < 127500;
}

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_PCX_FORMAT_H_
