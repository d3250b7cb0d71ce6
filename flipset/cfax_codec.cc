// CFAX line codec.
//
// The encoder splits a row into alternating runs, white first, measuring
// them over whole 0x00 / 0xFF bytes and, inside a byte, with _BitLength.
// A run of 1 to 6 pixels opens a 7-pixel literal, which takes whatever
// runs the next seven pixels hold; longer runs, and runs that end in the
// row's last byte, become make-up and terminating codes. The decoder writes
// each pixel once, in order, and never past the row, however long the runs
// its codes claim.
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

// Sequential pixel writer of the decoder: pixels gather in a 64-bit word
// (latest in the low bits) and leave it a byte at a time; long runs go
// straight to whole bytes. The caller never puts more pixels than the row
// holds.
class CfaxRowWriter {
 public:
  explicit CfaxRowWriter(unsigned char* out) : out_(out) {}

  // The low n (0..32) bits of bits, first pixel in the highest of them.
  void Put(uint64_t bits, int n) {
    acc_ = (acc_ << n) | bits;
    nacc_ += n;
    if (nacc_ >= 32) {
      nacc_ -= 32;
      uint32_t word = static_cast<uint32_t>(acc_ >> nacc_);
      out_[0] = static_cast<unsigned char>(word >> 24);
      out_[1] = static_cast<unsigned char>(word >> 16);
      out_[2] = static_cast<unsigned char>(word >> 8);
      out_[3] = static_cast<unsigned char>(word);
      out_ += 4;
    }
  }

  // Up to 63 pixels.
  void Put63(uint64_t bits, int n) {
    int low = n > 32 ? n - 32 : 0;
    Put(bits >> low, n - low);
    Put(bits & ((uint64_t{1} << low) - 1), low);
  }

  void Run(unsigned black, long n) {
    const uint64_t fill = uint64_t{0} - black;
    if (n <= 32) {
      Put(fill & ((uint64_t{1} << n) - 1), static_cast<int>(n));
      return;
    }
    int head = (8 - nacc_ % 8) % 8;  // completes the byte begun
    Put(fill & ((uint64_t{1} << head) - 1), head);
    n -= head;
    Flush();
    size_t whole = static_cast<size_t>(n / 8);
    std::memset(out_, black ? 0xFF : 0x00, whole);
    out_ += whole;
    int tail = static_cast<int>(n % 8);
    Put(fill & ((uint64_t{1} << tail) - 1), tail);
  }

  // Writes what is held; the last partial byte keeps its bits past the
  // pixels put.
  void Finish() {
    Flush();
    if (nacc_ > 0) {
      int spare = 8 - nacc_;
      unsigned keep = (1u << spare) - 1;
      *out_ = static_cast<unsigned char>((*out_ & keep) | ((acc_ << spare) & ~keep & 0xFF));
      nacc_ = 0;
    }
  }

 private:
  void Flush() {
    while (nacc_ >= 8) {
      nacc_ -= 8;
      *out_++ = static_cast<unsigned char>(acc_ >> nacc_);
    }
  }

  unsigned char* out_;
  uint64_t acc_ = 0;
  int nacc_ = 0;
};

}  // namespace

const std::array<unsigned char, 256> _BitLength = cfax_make_bitlength();
const std::array<unsigned char, 10> PosnMask = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0,
                                                0xE0, 0xC0, 0x80, 0x00, 0x00};

void PackBits(BitCursor* c, unsigned value, int count) { cfax_packbits(c, value, count); }

void SetBits(BitCursor* c, int bit, long count) { cfax_setbits(c, bit, count); }

size_t BMap2Cfax(std::span<unsigned char> out, std::span<const unsigned char> row) {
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
  long p = 0;
  int black = 0;           // colour of the run starting at p; white first
  bool owed_zero = false;  // a zero-length run is owed before the next run code
  while (p < total) {
    long len = cfax_runlength(r, nbytes, p, black);
    if (len == 0) {
      // The row starts black, or a literal ended where its last run did.
      owed_zero = true;
      black ^= 1;
      continue;
    }
    long run_end = p + len;
    if (len <= 6 && run_end < literal_limit) {
      // A literal of the next seven pixels, whatever runs they hold; the
      // run its last pixel belongs to goes on after it.
      size_t i = static_cast<size_t>(p >> 3);
      unsigned two = (static_cast<unsigned>(r[i]) << 8) | r[i + 1];
      unsigned pixels = (two >> (9 - (p & 7))) & 0x7F;  // 1 = black
      *o++ = static_cast<unsigned char>(0x80 | (~pixels & 0x7F));
      black = static_cast<int>(pixels & 1);
      owed_zero = false;
      p += 7;
      continue;
    }
    if (owed_zero) *o++ = 0x01;
    if (len >= 64) *o++ = static_cast<unsigned char>(0x40 + len / 64);
    *o++ = static_cast<unsigned char>(0x01 + len % 64);
    owed_zero = false;
    p = run_end;
    black ^= 1;
  }
  return static_cast<size_t>(o - out.data());
}

size_t Cfax2BMap(std::span<unsigned char> row, std::span<const unsigned char> codes,
                 int npixels) {
  long remaining = std::clamp<long>(npixels, 0, static_cast<long>(row.size()) * 8);
  CfaxRowWriter out(row.data());
  unsigned black = 0;
  size_t i = 0;
  if (!codes.empty() && codes[0] == kCfaxMarker) i = 1;
  while (remaining > 0 && i < codes.size()) {
    const unsigned b = codes[i];
    if (b == kCfaxMarker || b == kCfaxWhiteLine || b == 0x00) break;
    ++i;
    if (b - 0x41 < 0x3E) {  // make-up run, colour unchanged
      long n = std::min<long>((b - 0x40) * 64L, remaining);
      out.Run(black, n);
      remaining -= n;
      continue;
    }
    // A literal (seven pixels, 1 = white; the colour becomes its last
    // pixel's) or a terminating run (code - 1 pixels; the colour switches).
    const bool literal = b & 0x80;
    int n = literal ? 7 : static_cast<int>(b) - 1;
    uint64_t bits = literal ? (~b & 0x7F) : (uint64_t{0} - black) & ((uint64_t{1} << n) - 1);
    black = literal ? (~b & 1) : (black ^ 1);
    if (n > remaining) {  // the line ends inside: keep its first pixels
      bits >>= n - remaining;
      n = static_cast<int>(remaining);
    }
    out.Put63(bits, n);
    remaining -= n;
  }
  // Whatever the codes did not reach (0x7F, 0x00, closing 0x69, end of
  // data) is white.
  out.Run(0, remaining);
  out.Finish();
  return i;
}

}  // namespace flipset
