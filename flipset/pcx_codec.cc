// PCX line codec.
#include "flipset/pcx_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "flipset/pixmap.h"

namespace flipset {

namespace {

// Eight bytes as a little-endian word, so that the first of them is the
// lowest.
inline uint64_t pcx_load_le64(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Writes a run of len (>= 1) bytes v: full 63-byte repeats first, the last
// pair covering 1 to 63 bytes.
inline unsigned char* pcx_put_run(unsigned char* o, unsigned char v, size_t len) {
  const size_t full = (len - 1) / 63;
  for (size_t q = 0; q < full; ++q) {
    *o++ = 0xFF;
    *o++ = v;
  }
  *o++ = static_cast<unsigned char>(0xC0 + (len - 63 * full));
  *o++ = v;
  return o;
}

// Writes a byte v that is not part of a run: bare up to 0x3F, else after a
// count of 1. Both bytes are stored (there is room for two a byte), the
// pointer moves on by the bytes that count.
inline unsigned char* pcx_put_single(unsigned char* o, unsigned char v) {
  o[0] = v <= 0x3F ? v : 0xC1;
  o[1] = v;
  return o + (v <= 0x3F ? 1 : 2);
}

// Count of bytes at the start of data that are the codes pcx_put_run writes
// for a whole plane of white (file byte `white`); 0 when they are not there.
size_t pcx_white_plane(std::span<const unsigned char> data, long long linelen,
                       unsigned char white) {
  if (linelen <= 0) return 0;
  const long long full = (linelen - 1) / 63;
  const size_t n = 2 * static_cast<size_t>(full + 1);
  if (data.size() < n) return 0;
  for (long long q = 0; q < full; ++q)
    if (data[2 * q] != 0xFF || data[2 * q + 1] != white) return 0;
  if (data[n - 2] != 0xC0 + (linelen - 63 * full) || data[n - 1] != white) return 0;
  return n;
}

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

// A line of one plane: its bytes go straight into the row, each written
// once, up to the row's end or the line's. Stops early at a count whose
// value byte is not in data yet, and once the row is full while the line
// still has bytes to drop (a plane wider than the row): the general path
// takes over there. Returns the count of bytes consumed.
size_t pcx_decode_plane(PcxLineDecoder* d, std::span<const unsigned char> data) {
  unsigned char* row = d->row.data();
  const unsigned char flip = d->flip;
  const long long total = d->total;
  const long long limit = std::min(total, static_cast<long long>(d->row.size()));
  const unsigned char* in = data.data();
  const size_t size = data.size();
  long long done = d->done;
  // Repeats far enough from the row's end are stored eight bytes at a
  // time, the last word reaching up to 7 bytes past the repeat; those bytes
  // belong to the rest of the line and are written again by it, or made
  // white again below when the data ends first.
  long long dirty = done;
  size_t i = 0;
  // Far from the row's end every code, a value byte or a count and its
  // value, is stored as one word (a count of 1 to 63 as up to eight), the
  // bytes past it written again by the codes after it.
  while (done + 64 <= limit && i + 2 <= size) {
    const unsigned b = in[i];
    const bool count = b > 0xC0;
    const unsigned v = count ? in[i + 1] : b;
    const long long n = count ? (b & 0x3F) : 1;
    const uint64_t fill = uint64_t{0x0101010101010101} * static_cast<unsigned char>(v ^ flip);
    std::memcpy(row + done, &fill, sizeof fill);
    for (long long j = 8; j < n; j += 8) std::memcpy(row + done + j, &fill, sizeof fill);
    dirty = done + ((n + 7) & ~7LL);  // the furthest store so far: done only grows
    done += n;
    i += count ? 2 : 1;
  }
  while (done < limit && i < size) {
    const unsigned char b = in[i];
    if (b <= 0xC0) {  // a value byte by itself
      row[done++] = static_cast<unsigned char>(b ^ flip);
      ++i;
      continue;
    }
    if (i + 1 == size) break;  // a count whose value byte comes later
    const long long n = std::min<long long>(b & 0x3F, total - done);
    const unsigned char v = static_cast<unsigned char>(in[i + 1] ^ flip);
    if (done + 64 <= limit) {
      const uint64_t fill = uint64_t{0x0101010101010101} * v;
      for (long long j = 0; j < n; j += 8) std::memcpy(row + done + j, &fill, sizeof fill);
      dirty = std::max(dirty, done + ((n + 7) & ~7LL));
    } else {
      std::memset(row + done, v, static_cast<size_t>(std::min(n, limit - done)));
    }
    done += n;
    i += 2;
  }
  if (dirty > done) std::memset(row + done, 0, static_cast<size_t>(dirty - done));
  d->done = done;
  d->pos = done < d->linelen ? done : 0;
  return i;
}

}  // namespace

size_t BMap2Pcx(std::span<unsigned char> out, std::span<const unsigned char> row) {
  if (out.size() < PcxCodesBound(row.size())) return 0;
  const unsigned char* r = row.data();
  const size_t nbytes = row.size();
  unsigned char* o = out.data();
  if (nbytes == 0) return 0;
  // Most rows of a page are blank: one run of white, found without the scan.
  if (RowIsWhite(r, nbytes)) return static_cast<size_t>(pcx_put_run(o, 0xFF, nbytes) - o);
  // Every byte before the last has one after it to compare with; the last
  // is coded after the loop unless a run took it.
  const unsigned char* p = r;
  const unsigned char* const last = r + nbytes - 1;
  while (p < last) {
    const unsigned char v = static_cast<unsigned char>(~*p);
    if (p[0] != p[1]) {
      o = pcx_put_single(o, v);
      ++p;
      continue;
    }
    // A run: the byte equals the next. Its end is the first byte that
    // differs, eight bytes a step.
    const uint64_t fill = uint64_t{0x0101010101010101} * *p;
    const unsigned char* q = p + 2;
    const unsigned char* const end = r + nbytes;
    for (;;) {
      if (end - q >= 8) {
        const uint64_t w = pcx_load_le64(q) ^ fill;
        if (w != 0) {
          q += __builtin_ctzll(w) >> 3;
          break;
        }
        q += 8;
        continue;
      }
      while (q < end && *q == *p) ++q;
      break;
    }
    const size_t len = static_cast<size_t>(q - p);
    p = q;
    if (len <= 63) {  // one count, the common case
      o[0] = static_cast<unsigned char>(0xC0 + len);
      o[1] = v;
      o += 2;
    } else {
      o = pcx_put_run(o, v, len);
    }
  }
  if (p == last) o = pcx_put_single(o, static_cast<unsigned char>(~*p));
  return static_cast<size_t>(o - out.data());
}

void PcxStartLine(PcxLineDecoder* d, std::span<unsigned char> row, int planes, int linelen,
                  bool white_is_zero) {
  *d = PcxLineDecoder{};
  d->row = row;
  d->linelen = linelen > 0 ? linelen : 0;
  d->total = planes > 0 ? static_cast<long long>(planes) * d->linelen : 0;
  d->flip = white_is_zero ? 0x00 : 0xFF;
  if (!row.empty()) std::memset(row.data(), 0, row.size());
}

size_t PcxDecodeSome(PcxLineDecoder* d, std::span<const unsigned char> data) {
  size_t i = 0;
  // A blank line of one plane, coded as the encoder codes it: the row was
  // cleared when the line started, and nothing is left to do.
  if (d->done == 0 && !d->want_value && d->total == d->linelen) {
    i = pcx_white_plane(data, d->linelen, d->flip);  // white pixels: file byte = flip
    if (i > 0) {
      d->done = d->total;
      return i;
    }
  }
  while (d->done < d->total && i < data.size()) {
    if (!d->want_value && d->total == d->linelen) {
      i += pcx_decode_plane(d, data.subspan(i));
      if (d->done >= d->total || i >= data.size()) break;
    }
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
