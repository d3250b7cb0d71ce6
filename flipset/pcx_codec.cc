// PCX line codec.
#include "flipset/pcx_codec.h"

#include <algorithm>
#include <cstring>

namespace flipset {

namespace {

// Merges n copies of the file byte v into the line from the decoded
// position on, crossing into the next plane where a plane ends.
inline void pcx_put(PcxLineDecoder* d, unsigned char v, long long n) {
  const long long rowsize = static_cast<long long>(d->row.size());
  const unsigned char pixels = static_cast<unsigned char>(v ^ d->flip);
  n = std::min(n, d->total - d->done);
  d->done += n;
  while (n > 0) {
    long long k = std::min(n, d->linelen - d->pos);
    if (pixels != 0 && d->pos < rowsize) {
      unsigned char* p = d->row.data() + d->pos;
      long long m = std::min(k, rowsize - d->pos);
      for (long long j = 0; j < m; ++j) p[j] |= pixels;
    }
    d->pos += k;
    if (d->pos == d->linelen) d->pos = 0;
    n -= k;
  }
}

// Length of the run of equal bytes starting at i.
size_t pcx_runlength(std::span<const unsigned char> row, size_t i) {
  const unsigned char b = row[i];
  size_t j = i + 1;
  if (j >= row.size() || row[j] != b) return 1;
  uint64_t fill;
  std::memset(&fill, b, sizeof fill);
  while (j + 8 <= row.size()) {
    uint64_t w;
    std::memcpy(&w, row.data() + j, 8);
    if (w != fill) break;
    j += 8;
  }
  while (j < row.size() && row[j] == b) ++j;
  return j - i;
}

}  // namespace

size_t BMap2Pcx(std::span<unsigned char> out, std::span<const unsigned char> row) {
  if (out.size() < PcxCodesBound(row.size())) return 0;
  unsigned char* o = out.data();
  size_t i = 0;
  while (i < row.size()) {
    size_t len = pcx_runlength(row, i);
    unsigned char v = static_cast<unsigned char>(~row[i]);
    i += len;
    if (len == 1 && v <= 0x3F) {
      *o++ = v;
      continue;
    }
    // Full 63-byte repeats first; the last pair covers 1 to 63 bytes.
    size_t full = (len - 1) / 63;
    for (size_t q = 0; q < full; ++q) {
      *o++ = 0xFF;
      *o++ = v;
    }
    *o++ = static_cast<unsigned char>(0xC0 + (len - 63 * full));
    *o++ = v;
  }
  return static_cast<size_t>(o - out.data());
}

void PcxStartLine(PcxLineDecoder* d, std::span<unsigned char> row, int planes, int linelen,
                  bool white_is_zero) {
  *d = PcxLineDecoder{};
  d->row = row;
  d->linelen = linelen > 0 ? linelen : 0;
  d->total = planes > 0 ? static_cast<long long>(planes) * d->linelen : 0;
  d->flip = white_is_zero ? 0x00 : 0xFF;
  std::memset(row.data(), 0, row.size());
}

size_t PcxDecodeSome(PcxLineDecoder* d, std::span<const unsigned char> data) {
  size_t i = 0;
  while (d->done < d->total && i < data.size()) {
    unsigned char b = data[i++];
    if (d->want_value) {  // the byte after a count
      d->want_value = false;
      pcx_put(d, b, d->repeat);
    } else if (b > 0xC0) {  // a count: its value follows
      d->repeat = b & 0x3F;
      d->want_value = true;
    } else {
      pcx_put(d, b, 1);
    }
  }
  return i;
}

size_t Pcx2BMap(std::span<unsigned char> row, std::span<const unsigned char> data, int planes,
                int linelen) {
  PcxLineDecoder d;
  PcxStartLine(&d, row, planes, linelen);
  return PcxDecodeSome(&d, data);
}

}  // namespace flipset
