// The CFAX line code: one byte-oriented run-length code per scan line.
//
// Decoding keeps a current colour, white at the start of every line:
//   0x01-0x40        terminating run of code - 1 pixels; the colour switches
//   0x41-0x7E        make-up run of (code - 0x40) x 64 pixels (not 0x69)
//   0x80-0xFF        literal: bits 6..0 are the next seven pixels, 1 = white;
//                    the colour becomes that of bit 0
//   0x7F             the rest of the line is white
//   0x69             not a code: closes the line
//   0x00             never written; ends the line's codes
// Rows are pixmap rows (bit 1 = black).
#ifndef FAXGATE_FLIPSET_CFAX_CODEC_H_
#define FAXGATE_FLIPSET_CFAX_CODEC_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace flipset {

inline constexpr unsigned char kCfaxMarker = 0x69;     // closes a line
inline constexpr unsigned char kCfaxWhiteLine = 0x7F;  // rest of the line white

// For a byte x, the length of the first run of 1 bits counting from its most
// significant set bit (0 for x = 0); for x >= 0x80 the number of leading 1s.
extern const std::array<unsigned char, 256> _BitLength;
// 0xFF shifted left by k for k = 0..8, then 0: keeps the written high bits
// of a byte whose k low bits are still free.
extern const std::array<unsigned char, 10> PosnMask;

// Writing position in a row: a byte plus the number of its low bits not yet
// written (8 = the byte is untouched). Nothing is written at or past end.
struct BitCursor {
  unsigned char* pos = nullptr;
  unsigned char* end = nullptr;
  int free = 8;
};

inline BitCursor MakeBitCursor(std::span<unsigned char> row) {
  return BitCursor{row.data(), row.data() + row.size(), 8};
}

// Writes the top count (1..8) bits of value at the cursor, keeping the
// already written high bits of the current byte.
void PackBits(BitCursor* cursor, unsigned value, int count);

// Writes count copies of bit (any non-zero value counts as 1) at the cursor;
// the not yet written low bits of the last partial byte stay as they were.
void SetBits(BitCursor* cursor, int bit, long count);

// Most code bytes BMap2Cfax writes for a row of that many bytes.
inline constexpr size_t CfaxCodesBound(size_t row_bytes) { return 2 * row_bytes + 12; }

// Encodes the whole row into code bytes at the start of out and returns their
// count. Returns 0 and writes nothing when out is smaller than
// CfaxCodesBound(row.size()).
[[nodiscard]] size_t BMap2Cfax(std::span<unsigned char> out, std::span<const unsigned char> row);

// BMap2Cfax as built for any processor of its kind, whichever build
// BMap2Cfax takes on this one: the same codes, for comparing the builds.
[[nodiscard]] size_t BMap2CfaxPortable(std::span<unsigned char> out, std::span<const unsigned char> row);

// Decodes one line's codes into the row: skips one leading 0x69, then
// decodes until npixels (clipped to the row) are filled, or a 0x69, 0x7F or
// 0x00 byte, or the end of codes is met. Every pixel its codes leave
// undecoded is white. Returns the offset of the first code byte not consumed
// (a 0x69, 0x7F or 0x00 that stopped it is not consumed).
size_t Cfax2BMap(std::span<unsigned char> row, std::span<const unsigned char> codes,
                 int npixels);

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_CFAX_CODEC_H_
