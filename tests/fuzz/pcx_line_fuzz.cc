// PCX line decoder: any bytes, any plane count and line length, any row
// size. The row lives in a buffer of exactly its size, so a write past it
// is caught; decoding in pieces must match decoding at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "flipset/pcx_codec.h"

using flipset::PcxLineDecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int planes = data[0] % 5;                      // 0 (no data) to 4
  const int linelen = (data[1] | (data[2] << 8)) % 700 - 10;  // a few negative
  const size_t rowbytes = 1 + data[3] % 300;
  const size_t step = 1 + data[4] % 17;  // piece size for the second pass
  std::span<const unsigned char> in(data + 5, size - 5);

  std::vector<unsigned char> whole(rowbytes), pieces(rowbytes);
  size_t used = flipset::Pcx2BMap(whole, in, planes, linelen);
  if (used > in.size()) abort();

  PcxLineDecoder d;
  flipset::PcxStartLine(&d, pieces, planes, linelen);
  size_t pos = 0;
  while (!flipset::PcxLineDone(d) && pos < in.size()) {
    size_t n = std::min(step, in.size() - pos);
    size_t got = flipset::PcxDecodeSome(&d, in.subspan(pos, n));
    if (got > n) abort();
    pos += got;
  }
  if (pos != used || pieces != whole) abort();

  // What was decoded encodes and decodes back to itself.
  std::vector<unsigned char> codes(flipset::PcxCodesBound(rowbytes));
  codes.resize(flipset::BMap2Pcx(codes, whole));
  std::vector<unsigned char> back(rowbytes);
  if (flipset::Pcx2BMap(back, codes, 1, static_cast<int>(rowbytes)) != codes.size()) abort();
  if (back != whole) abort();
  return 0;
}
