// The PCX scan-line code (run-length, version 3).
//
// An encoded line holds each plane's linelen bytes in turn. A byte 0xC1 to
// 0xFF is a count (its low 6 bits) followed by the value byte to repeat; any
// other byte, 0xC0 included, stands for itself. In the file bit 1 is white,
// the inverse of a pixmap row.
#ifndef FAXGATE_FLIPSET_PCX_CODEC_H_
#define FAXGATE_FLIPSET_PCX_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace flipset {

// Most bytes BMap2Pcx writes for a row of that many bytes.
inline constexpr size_t PcxCodesBound(size_t row_bytes) { return 2 * row_bytes; }

// Encodes the row (its bytes inverted) into out and returns the count of
// code bytes; 0, with nothing written, when out is smaller than
// PcxCodesBound(row.size()). The bytes of out after the codes are scratch
// (one of them may have been written).
[[nodiscard]] size_t BMap2Pcx(std::span<unsigned char> out, std::span<const unsigned char> row);

// Decoding of one line that may arrive in pieces (a file read block by
// block). Planes are merged into the row: a pixel is black when any plane
// has it black. A plane's bytes beyond the row are decoded and dropped.
struct PcxLineDecoder {
  std::span<unsigned char> row;
  long long linelen = 0;   // bytes per plane
  long long total = 0;     // bytes the line holds: planes x linelen
  long long done = 0;      // bytes decoded so far
  long long pos = 0;       // position in the current plane
  int repeat = 0;          // count of the repeat whose value byte comes next
  bool want_value = false; // a count byte was read, its value byte not yet
  unsigned char flip = 0xFF;  // 0xFF: bit 1 white; 0x00: bit 0 white
};

// Starts a line: the row is cleared to white. white_is_zero selects the
// polarity of a page whose palette makes bit 0 white.
void PcxStartLine(PcxLineDecoder* d, std::span<unsigned char> row, int planes, int linelen,
                  bool white_is_zero = false);

// Decodes from data until the line is complete or data is used up; returns
// the count of bytes consumed. A repeat that runs past the last plane is cut
// there: nothing carries over to the next line.
[[nodiscard]] size_t PcxDecodeSome(PcxLineDecoder* d, std::span<const unsigned char> data);

inline bool PcxLineDone(const PcxLineDecoder& d) { return d.done >= d.total; }

// Decodes one encoded line into the row and returns the count of bytes
// consumed. Data that ends before the line does leaves the rest white.
size_t Pcx2BMap(std::span<unsigned char> row, std::span<const unsigned char> data, int planes,
                int linelen);

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_PCX_CODEC_H_
