// T.4 and T.6 coders.
//
// A row is first turned into its changing elements (the positions where
// the colour changes, white first), found over 64-bit words so that the
// white of a text page costs one compare a word. The codes then come from
// tables of run codes and mode codes, gathered in a 64-bit accumulator and
// written out a byte at a time. G4 codes a row against the changing
// elements of the row above it, which it keeps from the row before.
#include "boards/pages/ccitt_codec.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace faxgate::boards {

namespace {

struct Code {
  uint16_t bits = 0;
  uint8_t length = 0;
};

constexpr Code C(std::string_view s) {
  Code c;
  for (char ch : s) c.bits = static_cast<uint16_t>((c.bits << 1) | (ch == '1' ? 1 : 0));
  c.length = static_cast<uint8_t>(s.size());
  return c;
}

// Terminating codes, runs 0 to 63.
constexpr std::array<Code, 64> kWhiteTerm = {
    C("00110101"), C("000111"),   C("0111"),     C("1000"),     C("1011"),     C("1100"),
    C("1110"),     C("1111"),     C("10011"),    C("10100"),    C("00111"),    C("01000"),
    C("001000"),   C("000011"),   C("110100"),   C("110101"),   C("101010"),   C("101011"),
    C("0100111"),  C("0001100"),  C("0001000"),  C("0010111"),  C("0000011"),  C("0000100"),
    C("0101000"),  C("0101011"),  C("0010011"),  C("0100100"),  C("0011000"),  C("00000010"),
    C("00000011"), C("00011010"), C("00011011"), C("00010010"), C("00010011"), C("00010100"),
    C("00010101"), C("00010110"), C("00010111"), C("00101000"), C("00101001"), C("00101010"),
    C("00101011"), C("00101100"), C("00101101"), C("00000100"), C("00000101"), C("00001010"),
    C("00001011"), C("01010010"), C("01010011"), C("01010100"), C("01010101"), C("00100100"),
    C("00100101"), C("01011000"), C("01011001"), C("01011010"), C("01011011"), C("01001010"),
    C("01001011"), C("00110010"), C("00110011"), C("00110100"),
};

constexpr std::array<Code, 64> kBlackTerm = {
    C("0000110111"),   C("010"),          C("11"),           C("10"),
    C("011"),          C("0011"),         C("0010"),         C("00011"),
    C("000101"),       C("000100"),       C("0000100"),      C("0000101"),
    C("0000111"),      C("00000100"),     C("00000111"),     C("000011000"),
    C("0000010111"),   C("0000011000"),   C("0000001000"),   C("00001100111"),
    C("00001101000"),  C("00001101100"),  C("00000110111"),  C("00000101000"),
    C("00000010111"),  C("00000011000"),  C("000011001010"), C("000011001011"),
    C("000011001100"), C("000011001101"), C("000001101000"), C("000001101001"),
    C("000001101010"), C("000001101011"), C("000011010010"), C("000011010011"),
    C("000011010100"), C("000011010101"), C("000011010110"), C("000011010111"),
    C("000001101100"), C("000001101101"), C("000011011010"), C("000011011011"),
    C("000001010100"), C("000001010101"), C("000001010110"), C("000001010111"),
    C("000001100100"), C("000001100101"), C("000001010010"), C("000001010011"),
    C("000000100100"), C("000000110111"), C("000000111000"), C("000000100111"),
    C("000000101000"), C("000001011000"), C("000001011001"), C("000000101011"),
    C("000000101100"), C("000001011010"), C("000001100110"), C("000001100111"),
};

// Make-up codes, runs 64 to 1728 in steps of 64 (index run / 64 - 1).
constexpr std::array<Code, 27> kWhiteMakeUp = {
    C("11011"),     C("10010"),     C("010111"),    C("0110111"),   C("00110110"),
    C("00110111"),  C("01100100"),  C("01100101"),  C("01101000"),  C("01100111"),
    C("011001100"), C("011001101"), C("011010010"), C("011010011"), C("011010100"),
    C("011010101"), C("011010110"), C("011010111"), C("011011000"), C("011011001"),
    C("011011010"), C("011011011"), C("010011000"), C("010011001"), C("010011010"),
    C("011000"),    C("010011011"),
};

constexpr std::array<Code, 27> kBlackMakeUp = {
    C("0000001111"),    C("000011001000"),  C("000011001001"),  C("000001011011"),
    C("000000110011"),  C("000000110100"),  C("000000110101"),  C("0000001101100"),
    C("0000001101101"), C("0000001001010"), C("0000001001011"), C("0000001001100"),
    C("0000001001101"), C("0000001110010"), C("0000001110011"), C("0000001110100"),
    C("0000001110101"), C("0000001110110"), C("0000001110111"), C("0000001010010"),
    C("0000001010011"), C("0000001010100"), C("0000001010101"), C("0000001011010"),
    C("0000001011011"), C("0000001100100"), C("0000001100101"),
};

// Make-up codes both colours share, runs 1792 to 2560 (index run / 64 - 28).
constexpr std::array<Code, 13> kSharedMakeUp = {
    C("00000001000"),  C("00000001100"),  C("00000001101"),  C("000000010010"),
    C("000000010011"), C("000000010100"), C("000000010101"), C("000000010110"),
    C("000000010111"), C("000000011100"), C("000000011101"), C("000000011110"),
    C("000000011111"),
};

constexpr Code kPass = C("0001");
constexpr Code kHorizontal = C("001");
// Vertical modes, a1 - b1 from -3 to 3.
constexpr std::array<Code, 7> kVertical = {
    C("0000010"), C("000010"), C("010"), C("1"), C("011"), C("000011"), C("0000011"),
};
constexpr Code kEol = C("000000000001");

// Bits gathered most significant first and written a byte at a time.
class BitWriter {
 public:
  explicit BitWriter(std::vector<unsigned char>* out) : out_(out) {}

  void Put(Code c) {
    acc_ = (acc_ << c.length) | c.bits;
    count_ += c.length;
    if (count_ >= 32) Drain();
  }
  // Zero bits up to the next byte boundary.
  void Align() { Put(Code{0, static_cast<uint8_t>((8 - count_ % 8) % 8)}); }
  // Zero bits so that an n-bit code put next ends on a byte boundary.
  void AlignFor(int n) { Put(Code{0, static_cast<uint8_t>(((8 - (count_ + n) % 8) % 8))}); }
  void Finish() {
    Align();
    Drain();
  }

 private:
  void Drain() {
    while (count_ >= 8) {
      count_ -= 8;
      out_->push_back(static_cast<unsigned char>(acc_ >> count_));
    }
  }

  std::vector<unsigned char>* out_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

void PutRun(BitWriter* w, int run, bool black) {
  const auto& term = black ? kBlackTerm : kWhiteTerm;
  const auto& makeup = black ? kBlackMakeUp : kWhiteMakeUp;
  while (run >= 2624) {  // longer than the longest make-up and a terminator
    w->Put(kSharedMakeUp.back());
    run -= 2560;
  }
  if (run >= 1792) {
    w->Put(kSharedMakeUp[static_cast<size_t>(run / 64 - 28)]);
    run %= 64;
  } else if (run >= 64) {
    w->Put(makeup[static_cast<size_t>(run / 64 - 1)]);
    run %= 64;
  }
  w->Put(term[static_cast<size_t>(run)]);
}

inline uint64_t LoadBigEndian(const unsigned char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// The changing elements of a row: the pixel positions where the colour
// differs from the pixel before (the one before the first is white), in
// order, then `width` twice as the end marks. Returns their count without
// the end marks.
int ChangingElements(const unsigned char* row, int width, int* changes) {
  const int bytes = (width + 7) / 8;
  int n = 0;
  uint64_t colour = 0;  // all ones while inside a black run
  int x = 0;
  while (x < width) {
    const int byte = x >> 3;
    uint64_t word;
    int valid;  // pixels of word that belong to the row, from x on
    if (byte + 8 <= bytes) {
      word = LoadBigEndian(row + byte) << (x & 7);
      valid = 64 - (x & 7);
    } else {
      unsigned char tail[8] = {};
      std::memcpy(tail, row + byte, static_cast<size_t>(bytes - byte));
      word = LoadBigEndian(tail) << (x & 7);
      valid = 64 - (x & 7);
    }
    if (valid > width - x) valid = width - x;
    uint64_t diff = word ^ colour;
    // Only the valid pixels count: the rest are taken as the run's colour.
    if (valid < 64) diff &= ~(~uint64_t{0} >> valid);
    if (diff == 0) {
      x += valid;
      continue;
    }
    x += std::countl_zero(diff);
    changes[n++] = x;
    colour = ~colour;
  }
  changes[n] = width;
  changes[n + 1] = width;
  return n;
}

// One row against the reference row's changing elements (T.4 2D coding).
void Encode2DRow(BitWriter* w, const int* cur, const int* ref, int width) {
  int a0 = -1;
  bool black = false;  // colour of a0
  int i = 0;           // cur[i] is a1: the first change after a0
  int j = 0;           // ref[j] is b1
  for (;;) {
    while (cur[i] <= a0 && cur[i] < width) ++i;
    const int a1 = cur[i];
    // b1: the first change of the reference row after a0 that turns to the
    // colour opposite a0's; changes at even indexes turn black.
    while (j > 0 && ref[j - 1] > a0) --j;
    while (ref[j] <= a0 && ref[j] < width) ++j;
    if (((j & 1) != 0) != black && ref[j] < width) ++j;
    const int b1 = ref[j];
    const int b2 = b1 < width ? ref[j + 1] : width;
    if (b2 < a1) {
      w->Put(kPass);
      a0 = b2;
      continue;
    }
    const int d = a1 - b1;
    if (d >= -3 && d <= 3) {
      w->Put(kVertical[static_cast<size_t>(d + 3)]);
      a0 = a1;
      black = !black;
      if (a0 >= width) return;
      continue;
    }
    const int a2 = a1 < width ? cur[i + 1] : width;
    w->Put(kHorizontal);
    PutRun(w, a1 - (a0 < 0 ? 0 : a0), black);
    PutRun(w, a2 - a1, !black);
    a0 = a2;
    if (a0 >= width) return;
  }
}

}  // namespace

void EncodeG4(const FaxPage& page, std::vector<unsigned char>* out) {
  const int width = page.width;
  std::vector<int> a(static_cast<size_t>(width) + 2), b(static_cast<size_t>(width) + 2);
  int* cur = a.data();
  int* ref = b.data();
  ref[0] = width;
  ref[1] = width;
  out->reserve(out->size() + static_cast<size_t>(page.height) * 16);
  BitWriter w(out);
  for (int y = 0; y < page.height; ++y) {
    ChangingElements(page.row(y), width, cur);
    Encode2DRow(&w, cur, ref, width);
    std::swap(cur, ref);
  }
  w.Put(kEol);
  w.Put(kEol);
  w.Finish();
}

void EncodeG3(const FaxPage& page, std::vector<unsigned char>* out) {
  const int width = page.width;
  std::vector<int> changes(static_cast<size_t>(width) + 2);
  out->reserve(out->size() + static_cast<size_t>(page.height) * 32);
  BitWriter w(out);
  for (int y = 0; y < page.height; ++y) {
    w.AlignFor(kEol.length);
    w.Put(kEol);
    const int n = ChangingElements(page.row(y), width, changes.data());
    int x = 0;
    bool black = false;
    for (int k = 0; k <= n; ++k) {
      const int end = k < n ? changes[static_cast<size_t>(k)] : width;
      PutRun(&w, end - x, black);
      x = end;
      black = !black;
    }
  }
  w.Finish();
}

}  // namespace faxgate::boards
