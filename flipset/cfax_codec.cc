// CFAX line codec.
//
// The encoder splits a row into alternating runs, white first, measuring
// them over whole 0x00 / 0xFF bytes and, inside a byte, with _BitLength.
// A run of 1 to 6 pixels opens a 7-pixel literal, which takes whatever
// runs the next seven pixels hold; longer runs, and runs that end in the
// row's last byte, become make-up and terminating codes. The decoder writes
// the pixels in order, and never past the row, however long the runs its
// codes claim. Literals and short runs, most of a text row's codes, share
// one path without branches on the code's kind (a table gives each byte's
// pixels as masks): their mix follows the text and defeats prediction.
#include "flipset/cfax_codec.h"

#include <algorithm>
#include <bit>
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

// Eight row bytes as a big-endian word: the row's first pixel is its top
// bit.
inline uint64_t cfax_load_be64(const unsigned char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}

// Writes the codes of a run of len pixels: a make-up code when it reaches
// 64, then the terminating code.
inline unsigned char* cfax_put_run(unsigned char* o, long len) {
  if (len >= 64) *o++ = static_cast<unsigned char>(0x40 + len / 64);
  *o++ = static_cast<unsigned char>(0x01 + len % 64);
  return o;
}

// Bits f-1 .. f-w of a byte (f free bits, w of them to be written).
inline unsigned cfax_bitmask(int f, int w) {
  return static_cast<unsigned>(PosnMask[f - w] & ~PosnMask[f]) & 0xFF;
}

// The row's pixels from pixel p on, left-aligned in a word, and in *avail
// how many of its bits are pixels of the row (1 to 64; the bits after them
// are 0). Rows are read eight bytes at a time where eight are left, and from
// their last eight bytes near the end.
inline uint64_t cfax_window(const unsigned char* row, size_t nbytes, long p, int* avail) {
  const size_t i = static_cast<size_t>(p) >> 3;
  const int k = static_cast<int>(p & 7);
  uint64_t w;
  if (i + 8 <= nbytes) {
    w = cfax_load_be64(row + i);
    *avail = 64 - k;
  } else if (nbytes >= 8) {
    // The last eight bytes, the ones before byte i shifted out.
    const int skip = static_cast<int>(i - (nbytes - 8));
    w = cfax_load_be64(row + nbytes - 8) << (8 * skip);
    *avail = 8 * (8 - skip) - k;
  } else {
    w = 0;
    for (size_t j = 0; j < nbytes - i; ++j) w |= uint64_t{row[i + j]} << (56 - 8 * j);
    *avail = static_cast<int>(8 * (nbytes - i)) - k;
  }
  return w << k;
}

// Length of the run of `black` (1) or white (0) pixels starting at pixel p:
// up to 64 pixels a step, the run's end found as the first bit of the
// other colour (the leading zeros once the run's colour reads as 0).
inline long cfax_runlength(const unsigned char* row, size_t nbytes, long p, int black) {
  const uint64_t flip = uint64_t{0} - static_cast<uint64_t>(black);
  const long total = static_cast<long>(nbytes) * 8;
  long run = 0;
  while (p < total) {
    int avail;
    const uint64_t w = cfax_window(row, nbytes, p, &avail) ^ flip;
    const int n = w == 0 ? 64 : __builtin_clzll(w);
    if (n < avail) return run + n;
    run += avail;
    p += avail;
  }
  return run;
}

inline void cfax_packbits(BitCursor* c, unsigned value, int count) {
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

inline void cfax_setbits(BitCursor* c, int bit, long count) {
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
    if (whole <= 8) {
      for (size_t i = 0; i < whole; ++i) c->pos[i] = static_cast<unsigned char>(fill);
    } else {
      std::memset(c->pos, static_cast<int>(fill), whole);
    }
    c->pos += whole;
    count -= static_cast<long>(whole) * 8;
  }
}

// Sequential pixel writer of the decoder. Pixels wait in a 64-bit word,
// the first of them in its top bit; between calls fewer than eight wait,
// all the others are in the row. Every byte stored holds only pixels the
// caller put, except for the whole-word stores of PutFast, whose bytes past
// the pixels are written again by the pixels that follow.
class CfaxRowWriter {
 public:
  explicit CfaxRowWriter(unsigned char* out) : out_(out) {}

  // n (0..56) pixels, the first in the top bit of bits and the bits below
  // them 0. Stores a whole word at the writing position: the caller makes
  // sure at least 64 pixels are still to come, so that all eight bytes are
  // pixels of the row.
  void PutFast(uint64_t bits, int n) {
    acc_ |= bits >> nacc_;
    nacc_ += n;
    cfax_store_be64(out_, acc_);
    out_ += nacc_ >> 3;
    acc_ <<= nacc_ & 56;
    nacc_ &= 7;
  }

  // n (0..56) pixels as for PutFast, the whole bytes stored one by one.
  void Put(uint64_t bits, int n) {
    acc_ |= bits >> nacc_;
    nacc_ += n;
    while (nacc_ >= 8) {
      *out_++ = static_cast<unsigned char>(acc_ >> 56);
      acc_ <<= 8;
      nacc_ -= 8;
    }
  }

  // n pixels of colour fill (all 0 or all 1 bits).
  void Run(uint64_t fill, long n) {
    if (n <= 56) {
      Put(cfax_topmask(static_cast<int>(n)) & fill, static_cast<int>(n));
      return;
    }
    if (nacc_ > 0) {  // completes the byte begun
      *out_++ = static_cast<unsigned char>((acc_ | (fill >> nacc_)) >> 56);
      n -= 8 - nacc_;
    }
    const size_t whole = static_cast<size_t>(n >> 3);
    std::memset(out_, static_cast<int>(fill & 0xFF), whole);
    out_ += whole;
    nacc_ = static_cast<int>(n & 7);
    acc_ = cfax_topmask(nacc_) & fill;
  }

  // Writes the pixels still waiting; the last partial byte keeps its bits
  // past them.
  void Finish() {
    if (nacc_ > 0) {
      const unsigned keep = (1u << (8 - nacc_)) - 1;
      *out_ = static_cast<unsigned char>((*out_ & keep) | ((acc_ >> 56) & ~keep));
      nacc_ = 0;
    }
  }

 private:
  // The top n (0..64) bits of a word set.
  static uint64_t cfax_topmask(int n) { return n == 0 ? 0 : ~uint64_t{0} << (64 - n); }

  static void cfax_store_be64(unsigned char* p, uint64_t w) {
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    std::memcpy(p, &w, sizeof w);
  }

  unsigned char* out_;
  uint64_t acc_ = 0;  // the waiting pixels from the top bit down, 0 below
  int nacc_ = 0;      // pixels waiting, 0..7
};

// What a code byte does, for the decoder's common path: literals and
// terminating runs of up to 56 pixels. Its pixels, from the top bit down,
// are bits & (colour | literal); the colour after it is
// (colour & ~literal) ^ flip. All fields are masks, so that the two kinds
// take the same instructions.
struct CfaxCode {
  uint64_t bits;     // a literal's pixels, or a run's as all 1
  uint64_t literal;  // all 1 for a literal, else 0
  uint64_t flip;     // a literal: its last pixel's colour; a run: all 1
  uint32_t n;        // pixels
  uint32_t other;    // 1: none of these (stops, make-up, long runs)
};

constexpr std::array<CfaxCode, 256> cfax_make_codes() {
  std::array<CfaxCode, 256> t{};
  for (int b = 0; b < 256; ++b) {
    CfaxCode c{0, 0, 0, 0, 1};
    if (b >= 0x80) {
      c = CfaxCode{uint64_t(~b & 0x7F) << 57, ~uint64_t{0}, uint64_t{0} - (~b & 1), 7, 0};
    } else if (b >= 0x01 && b - 1 <= 56) {
      const int n = b - 1;
      c = CfaxCode{n == 0 ? 0 : ~uint64_t{0} << (64 - n), 0, ~uint64_t{0},
                   static_cast<uint32_t>(n), 0};
    }
    t[b] = c;
  }
  return t;
}

constexpr std::array<CfaxCode, 256> kCfaxCodes = cfax_make_codes();

}  // namespace

const std::array<unsigned char, 256> _BitLength = cfax_make_bitlength();
const std::array<unsigned char, 10> PosnMask = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0,
                                                0xE0, 0xC0, 0x80, 0x00, 0x00};

void PackBits(BitCursor* c, unsigned value, int count) { cfax_packbits(c, value, count); }

void SetBits(BitCursor* c, int bit, long count) { cfax_setbits(c, bit, count); }

namespace {

// The encoder itself, built into each of the builds below.
__attribute__((always_inline)) inline size_t cfax_encode(std::span<unsigned char> out,
                                                         std::span<const unsigned char> row) {
  // One fax line at most: runs beyond it have no code.
  if (row.size() > static_cast<size_t>(kFaxLineBytes)) row = row.first(kFaxLineBytes);
  const size_t nbytes = row.size();
  if (out.size() < CfaxCodesBound(nbytes)) return 0;
  const long total = static_cast<long>(nbytes) * 8;
  // A short run opens a literal only when the pixel after it lies before
  // the row's last byte; the literal's seven pixels are then all in the row.
  const long literal_limit = (static_cast<long>(nbytes) - 1) * 8;
  const unsigned char* r = row.data();
  unsigned char* o = out.data();
  // Most rows of a page are blank: one white run, found without the scan.
  if (total > 0 && RowIsWhite(r, nbytes))
    return static_cast<size_t>(cfax_put_run(o, total) - o);
  long p = 0;
  int black = 0;           // colour of the run starting at p; white first
  bool owed_zero = false;  // a zero-length run is owed before the next run code
  while (p < total) {
    // The run at p is measured in the window of pixels from p on, which
    // also gives a literal's seven pixels.
    int avail;
    const uint64_t w = cfax_window(r, nbytes, p, &avail);           // bit 1 = black
    uint64_t x = w ^ (uint64_t{0} - static_cast<uint64_t>(black));  // the run's colour as 0
    if (x >> 63) {
      // The row starts black, or a literal ended where its last run did:
      // a zero-length run is owed, and the run at p has the other colour.
      owed_zero = true;
      black ^= 1;
      x = ~x;
    }
    long len = x == 0 ? 64 : __builtin_clzll(x);
    if (len >= avail) len = avail + cfax_runlength(r, nbytes, p + avail, black);
    const long run_end = p + len;
    if (len <= 6 && run_end < literal_limit) {
      // A literal of the next seven pixels, whatever runs they hold; the
      // run its last pixel belongs to goes on after it.
      const unsigned pixels = static_cast<unsigned>(w >> 57);  // 1 = black
      *o++ = static_cast<unsigned char>(0x80 | (~pixels & 0x7F));
      black = static_cast<int>(pixels & 1);
      owed_zero = false;
      p += 7;
      continue;
    }
    if (owed_zero) *o++ = 0x01;
    o = cfax_put_run(o, len);
    owed_zero = false;
    p = run_end;
    black ^= 1;
  }
  return static_cast<size_t>(o - out.data());
}

#if FLIPSET_NEWER_X86_BUILD
// For processors with the 2015 instruction set: its leading-zero count takes
// one cycle where the older bit scan takes several.
__attribute__((target("arch=x86-64-v3"))) size_t cfax_encode_newer(
    std::span<unsigned char> out, std::span<const unsigned char> row) {
  return cfax_encode(out, row);
}
#endif

}  // namespace

size_t BMap2CfaxPortable(std::span<unsigned char> out, std::span<const unsigned char> row) {
  return cfax_encode(out, row);
}

size_t BMap2Cfax(std::span<unsigned char> out, std::span<const unsigned char> row) {
#if FLIPSET_NEWER_X86_BUILD
  static const bool newer = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3") != 0;
  }();
  if (newer) return cfax_encode_newer(out, row);
#endif
  return cfax_encode(out, row);
}

size_t Cfax2BMap(std::span<unsigned char> row, std::span<const unsigned char> codes, int npixels) {
  long remaining = std::clamp<long>(npixels, 0, static_cast<long>(row.size()) * 8);
  CfaxRowWriter out(row.data());
  uint64_t fill = 0;  // the current colour in every bit: white
  const unsigned char* c = codes.data();
  const size_t size = codes.size();
  size_t i = 0;
  if (size > 0 && c[0] == kCfaxMarker) i = 1;
  while (remaining > 0 && i < size) {
    // Literals and short runs 64 pixels or more from the line's end: no
    // branch on their kind, one word stored each.
    while (remaining >= 64 && i < size) {
      const CfaxCode& k = kCfaxCodes[c[i]];
      if (k.other) break;
      const uint64_t bits = k.bits & (fill | k.literal);
      fill = (fill & ~k.literal) ^ k.flip;
      out.PutFast(bits, static_cast<int>(k.n));
      remaining -= k.n;
      ++i;
    }
    if (remaining <= 0 || i >= size) break;
    const unsigned b = c[i];
    if (b >= 0x80) {  // a literal: seven pixels, 1 = white
      const uint64_t bits = uint64_t(~b & 0x7F) << 57;
      fill = uint64_t{0} - (~b & 1);
      ++i;
      if (remaining >= 7) {
        out.Put(bits, 7);
        remaining -= 7;
        continue;
      }
      out.Put(bits, static_cast<int>(remaining));  // the line ends inside
      remaining = 0;
      break;
    }
    if (b == kCfaxMarker || b == kCfaxWhiteLine || b == 0x00) break;
    ++i;
    // A make-up run (colour unchanged) or a terminating run of code - 1
    // pixels (the colour switches); either is cut at the line's end.
    const bool makeup = b >= 0x41;
    const long n = std::min<long>(makeup ? (b - 0x40) * 64L : b - 1, remaining);
    out.Run(fill, n);
    remaining -= n;
    if (!makeup) fill = ~fill;
  }
  // Whatever the codes did not reach (0x7F, 0x00, closing 0x69, end of
  // data) is white.
  out.Run(0, remaining);
  out.Finish();
  return i;
}

}  // namespace flipset
