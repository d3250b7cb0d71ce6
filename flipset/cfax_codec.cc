// CFAX line codec.
//
// The encoder splits a row into alternating runs, white first, measuring
// them over whole 0x00 / 0xFF bytes and, inside a byte, with _BitLength.
// Runs of 1 to 6 pixels are packed into 7-pixel literals; longer runs, and
// runs that end in the row's last byte, become make-up and terminating
// codes. The decoder writes each pixel once through PackBits and SetBits and
// never past the row, however long the runs its codes claim.
#include "flipset/cfax_codec.h"

#include <algorithm>
#include <cstring>

#include "flipset/pixmap.h"

namespace flipset {

namespace {

constexpr std::array<unsigned char, 256> cfax_make_bitlength() {
  std::array<unsigned char, 256> t{};
  for (int x = 1; x < 256; ++x) {
    int bit = 7;
    while (!(x & (1 << bit))) --bit;
    int n = 0;
    while (bit >= 0 && (x & (1 << bit))) {
      ++n;
      --bit;
    }
    t[x] = static_cast<unsigned char>(n);
  }
  return t;
}

// Bits f-1 .. f-w of a byte (f free bits, w of them to be written).
inline unsigned cfax_bitmask(int f, int w) {
  return static_cast<unsigned>(PosnMask[f - w] & ~PosnMask[f]) & 0xFF;
}

// Length of the run of `black` (1) or white (0) pixels starting at pixel p.
long cfax_runlength(const unsigned char* row, size_t nbytes, long p, int black) {
  const unsigned fill = black ? 0xFF : 0x00;
  const unsigned flip = fill ^ 0xFF;  // makes the run's colour read as 1 bits
  size_t i = static_cast<size_t>(p) >> 3;
  int k = static_cast<int>(p & 7);
  unsigned v = ((row[i] ^ flip) << k) & 0xFF;
  if (v < 0x80) return 0;
  int len = _BitLength[v];
  if (len < 8 - k) return len;
  // The run reaches the end of its first byte: whole bytes next.
  long run = 8 - k;
  ++i;
  uint64_t word_fill = black ? ~uint64_t{0} : 0;
  while (i + 8 <= nbytes) {
    uint64_t w;
    std::memcpy(&w, row + i, 8);
    if (w != word_fill) break;
    i += 8;
    run += 64;
  }
  while (i < nbytes && row[i] == fill) {
    ++i;
    run += 8;
  }
  if (i < nbytes) {
    v = (row[i] ^ flip) & 0xFF;
    if (v >= 0x80) run += _BitLength[v];
  }
  return run;
}

}  // namespace

const std::array<unsigned char, 256> _BitLength = cfax_make_bitlength();
const std::array<unsigned char, 10> PosnMask = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0,
                                                0xE0, 0xC0, 0x80, 0x00, 0x00};

void PackBits(BitCursor* c, unsigned value, int count) {
  if (count <= 0) return;
  if (count > 8) count = 8;
  if (c->free <= 0) {
    ++c->pos;
    c->free = 8;
  }
  if (c->pos >= c->end) return;
  unsigned v = value & (0xFFu << (8 - count)) & 0xFF;
  int f = c->free;
  int w = std::min(count, f);
  unsigned m = cfax_bitmask(f, w);
  *c->pos = static_cast<unsigned char>((*c->pos & ~m) | ((v >> (8 - f)) & m));
  if (count < f) {
    c->free = f - count;
    return;
  }
  ++c->pos;
  c->free = 8;
  int rest = count - f;  // bits spilling into the next byte
  if (rest == 0 || c->pos >= c->end) return;
  m = cfax_bitmask(8, rest);
  *c->pos = static_cast<unsigned char>((*c->pos & ~m) | ((v << f) & m));
  c->free = 8 - rest;
}

void SetBits(BitCursor* c, int bit, long count) {
  if (count <= 0) return;
  if (c->free <= 0) {
    ++c->pos;
    c->free = 8;
  }
  const unsigned fill = bit ? 0xFF : 0x00;
  while (count > 0 && c->pos < c->end) {
    int f = c->free;
    if (count < f) {  // ends inside the current byte
      unsigned m = cfax_bitmask(f, static_cast<int>(count));
      *c->pos = static_cast<unsigned char>((*c->pos & ~m) | (fill & m));
      c->free = f - static_cast<int>(count);
      return;
    }
    unsigned m = cfax_bitmask(f, f);
    *c->pos = static_cast<unsigned char>((*c->pos & ~m) | (fill & m));
    count -= f;
    ++c->pos;
    c->free = 8;
    size_t whole = std::min(static_cast<size_t>(count / 8), static_cast<size_t>(c->end - c->pos));
    std::memset(c->pos, static_cast<int>(fill), whole);
    c->pos += whole;
    count -= static_cast<long>(whole) * 8;
  }
}

size_t BMap2Cfax(std::span<unsigned char> out, std::span<const unsigned char> row) {
  // One fax line at most: runs beyond it have no code.
  if (row.size() > static_cast<size_t>(kFaxLineBytes)) row = row.first(kFaxLineBytes);
  const size_t nbytes = row.size();
  if (out.size() < CfaxCodesBound(nbytes)) return 0;
  const long total = static_cast<long>(nbytes) * 8;
  const long literal_limit = (static_cast<long>(nbytes) - 1) * 8;  // first pixel of the last byte
  unsigned char* o = out.data();
  long p = 0;
  int black = 0;           // colour of the current run; white first
  int pending = 0;         // bits still open in the literal (0 = none)
  unsigned literal = 0;    // the open literal byte, 1 bits white
  bool owed_zero = false;  // a zero-length run is owed before the next run code
  while (p < total) {
    long len = cfax_runlength(row.data(), nbytes, p, black);
    long run_end = p + len;
    if (pending > 0) {
      // The run's first pixels complete the open literal.
      int take = static_cast<int>(std::min<long>(len, pending));
      unsigned m = ((1u << take) - 1) << (pending - take);
      literal = black ? (literal & ~m) : (literal | m);
      pending -= take;
      len -= take;
      if (pending == 0) *o++ = static_cast<unsigned char>(literal);
      if (len == 0) {
        if (pending == 0) owed_zero = true;
        p = run_end;
        black ^= 1;
        continue;
      }
    }
    if (len == 0) {
      owed_zero = true;  // the row starts black
    } else if (len <= 6 && run_end < literal_limit) {
      literal = black ? 0x80 : 0xFF;
      pending = 7 - static_cast<int>(len);
      owed_zero = false;
    } else {
      if (owed_zero) *o++ = 0x01;
      if (len >= 64) *o++ = static_cast<unsigned char>(0x40 + len / 64);
      *o++ = static_cast<unsigned char>(0x01 + len % 64);
      owed_zero = false;
    }
    p = run_end;
    black ^= 1;
  }
  // An unfinished literal keeps the colour it was opened with in its tail.
  if (pending > 0) *o++ = static_cast<unsigned char>(literal);
  return static_cast<size_t>(o - out.data());
}

size_t Cfax2BMap(std::span<unsigned char> row, std::span<const unsigned char> codes,
                 int npixels) {
  long limit = std::clamp<long>(npixels, 0, static_cast<long>(row.size()) * 8);
  BitCursor cursor = MakeBitCursor(row.first(static_cast<size_t>((limit + 7) / 8)));
  long remaining = limit;
  int black = 0;
  size_t i = 0;
  if (!codes.empty() && codes[0] == kCfaxMarker) i = 1;
  for (; remaining > 0 && i < codes.size(); ++i) {
    unsigned b = codes[i];
    if (b == kCfaxMarker || b == kCfaxWhiteLine || b == 0x00) break;
    if (b >= 0x80) {  // literal: seven pixels, 1 = white
      int n = static_cast<int>(std::min<long>(7, remaining));
      PackBits(&cursor, ~(b << 1) & 0xFF, n);
      black = (b & 1) ? 0 : 1;
      remaining -= n;
    } else if (b >= 0x41) {  // make-up run, colour unchanged
      long n = std::min<long>((b - 0x40) * 64L, remaining);
      SetBits(&cursor, black, n);
      remaining -= n;
    } else {  // terminating run, then the colour switches
      long n = std::min<long>(b - 1, remaining);
      SetBits(&cursor, black, n);
      black ^= 1;
      remaining -= n;
    }
  }
  // Whatever the codes did not reach (0x7F, 0x00, closing 0x69, end of
  // data) is white.
  SetBits(&cursor, 0, remaining);
  return i;
}

}  // namespace flipset
