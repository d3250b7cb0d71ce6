// T.4 and T.6 coders.
//
// A row is first turned into its changing elements (the positions where
// the colour changes, white first), found over 64-bit words so that the
// white of a text page costs one compare a word. The codes then come from
// tables of run codes and mode codes, gathered in a 64-bit accumulator and
// written out a byte at a time. G4 codes a row against the changing
// elements of the row above it, which it keeps from the row before.
#include "boards/pages/ccitt_codec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "flipset/pixmap.h"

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

// Bits gathered most significant first in a 64-bit accumulator and
// stored eight bytes at a time after every code, of which the whole bytes
// count: no branch on when to store, whose pattern would follow the
// page's. The output grows ahead of the codes (Reserve before each row).
// A coder works on a copy of the writer held in locals and hands it back,
// so the accumulator stays in registers while bytes are stored.
class BitWriter {
 public:
  explicit BitWriter(std::vector<unsigned char>* out) : out_(out), pos_(out->size()) {}

  void Put(Code c) { Put(c.bits, c.length); }
  // 1 to 24 bits.
  void Put(uint32_t bits, int length) {
    acc_ |= uint64_t{bits} << (64 - count_ - length);
    count_ += length;
    uint64_t be = acc_;
    if constexpr (std::endian::native == std::endian::little) be = __builtin_bswap64(be);
    std::memcpy(buf_ + pos_, &be, 8);
    pos_ += static_cast<size_t>(count_ >> 3);
    acc_ <<= count_ & ~7;
    count_ &= 7;
  }
  // n one bits: n vertical-mode V0 codes.
  void PutOnes(int n) {
    for (; n >= 24; n -= 24) Put(0xFFFFFF, 24);
    if (n > 0) Put((1u << n) - 1, n);
  }
  // Room for at least n more bytes.
  void Reserve(size_t n) {
    if (out_->size() < pos_ + n + 16) out_->resize(std::max(out_->size() * 2, pos_ + n + 16));
    buf_ = out_->data();
  }
  // Zero bits so that an n-bit code put next ends on a byte boundary.
  void AlignFor(int n) {
    const int pad = (8 - (count_ + n) % 8) % 8;
    if (pad > 0) Put(0, pad);
  }
  // Pads to a byte and gives the output its final length.
  void Finish() {
    Reserve(16);
    if (count_ > 0) Put(0, 8 - count_);
    out_->resize(pos_);
  }

 private:
  std::vector<unsigned char>* out_;
  unsigned char* buf_ = nullptr;
  size_t pos_;
  uint64_t acc_ = 0;  // the pending bits from the top
  int count_ = 0;     // pending bits, 0 to 7 between codes
};

// Bytes a row's codes can take at most: every change coded horizontally
// with its longest run codes, and a pass code for each reference pair.
size_t RowCodeBound(int width) { return (static_cast<size_t>(width) + 2) * 5 + 64; }

// Inlined so that the writer stays in registers.
[[gnu::always_inline]] inline void PutRun(BitWriter* w, int run, bool black) {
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

// A page whose width is not whole bytes, with the pixels past each row's
// end set to its last pixel, so that they make no change.
FaxPage PadRows(const FaxPage& page) {
  FaxPage padded = page;
  const int used = page.width % 8;
  const int last = page.row_bytes() - 1;
  const unsigned char past = static_cast<unsigned char>(0xFF >> used);
  for (int y = 0; y < page.height; ++y) {
    unsigned char& b = padded.row(y)[last];
    b = ((b >> (8 - used)) & 1) ? static_cast<unsigned char>(b | past)
                                : static_cast<unsigned char>(b & ~past);
  }
  return padded;
}

// A pixel position in a row; rows are at most 65535 pixels wide.
using Position = uint16_t;

// The changes inside one byte, for each colour of the pixel before it:
// how many, and their bit positions from the top bit.
struct ByteChanges {
  std::array<Position, 8> at{};
  int count = 0;
};

// Eight positions added to and stored at once (GCC and Clang vectors).
typedef Position EightPositions __attribute__((vector_size(16)));

constexpr std::array<ByteChanges, 512> MakeByteChanges() {
  std::array<ByteChanges, 512> t{};
  for (int before = 0; before < 2; ++before)
    for (int b = 0; b < 256; ++b) {
      ByteChanges& c = t[static_cast<size_t>(before * 256 + b)];
      int prev = before;
      for (int k = 0; k < 8; ++k) {
        const int bit = (b >> (7 - k)) & 1;
        if (bit != prev) c.at[static_cast<size_t>(c.count++)] = static_cast<Position>(k);
        prev = bit;
      }
    }
  return t;
}

constexpr std::array<ByteChanges, 512> kByteChanges = MakeByteChanges();

// Bytes of a row past whose last pixel the changes array holds room.
constexpr int kChangeSlack = 16;

// The changing elements of a row: the pixel positions where the colour
// differs from the pixel before (the one before the first is white), in
// order, then `width` four times as end marks. The pixels past the last
// one in its byte must continue it (PadRows). Returns their count
// without the end marks. Eight bytes of the run's colour are stepped over
// at once; any other byte gives its changes from a table, all eight
// positions stored and only its count of them kept, without a branch.
int ChangingElements(const unsigned char* row, int width, Position* changes) {
  const int bytes = (width + 7) / 8;
  int n = 0;
  unsigned before = 0;  // colour of the last pixel seen
  int i = 0;
  while (i < bytes) {
    if (i + 8 <= bytes) {
      uint64_t word;
      std::memcpy(&word, row + i, 8);
      if (word == (before ? ~uint64_t{0} : 0)) {
        i += 8;
        continue;
      }
    }
    const int end = std::min(i + 8, bytes);
    for (; i < end; ++i) {
      const unsigned b = row[i];
      const ByteChanges& c = kByteChanges[before * 256 + b];
      EightPositions at;
      std::memcpy(&at, c.at.data(), sizeof at);
      at += static_cast<Position>(i * 8);
      std::memcpy(changes + n, &at, sizeof at);
      n += c.count;
      before = b & 1;
    }
  }
  changes[n] = changes[n + 1] = changes[n + 2] = changes[n + 3] = static_cast<Position>(width);
  return n;
}

// One row against the reference row's changing elements (T.4 2D coding).
// Both lists end in their end marks. a1 follows from the mode just coded
// (the next change after a vertical mode, the one after a2 after a
// horizontal one, unchanged after a pass); b1 keeps the parity of a0's
// colour (changes at even indexes turn black) and so moves by two.
void Encode2DRow(BitWriter* writer, const Position* cur, const Position* ref, int width) {
  BitWriter w = *writer;
  int a0 = -1;
  int colour = 0;      // of a0: 0 white, 1 black
  const Position* pa = cur;  // a1
  int j = 0;            // b1 = ref[j], j's parity the colour's
  for (;;) {
    while (ref[j] <= a0) j += 2;
    const int a1 = *pa;
    const int b1 = ref[j];
    const int b2 = ref[j + 1];
    if (b2 < a1) {
      w.Put(kPass);
      a0 = b2;
      j += 2;
      continue;
    }
    const int d = a1 - b1;
    if (static_cast<unsigned>(d + 3) <= 6) {
      w.Put(kVertical[static_cast<size_t>(d + 3)]);
      if (a1 >= width) break;
      a0 = a1;
      ++pa;
      colour ^= 1;
      // The first change of the new parity after a1: the one before b1
      // when it lies past a1, else the one after.
      j = ref[j - 1] > a1 ? j - 1 : j + 1;  // ref[-1] is 0
      continue;
    }
    const int a2 = pa[1];
    w.Put(kHorizontal);
    PutRun(&w, a1 - (a0 < 0 ? 0 : a0), colour != 0);
    PutRun(&w, a2 - a1, colour == 0);
    if (a2 >= width) break;
    a0 = a2;
    pa += 2;
  }
  *writer = w;
}

// The coders proper: every row's pixels past its end continue its last.
void EncodeG4Padded(const FaxPage& page, std::vector<unsigned char>* out) {
  const int width = page.width;
  const size_t row_bytes = static_cast<size_t>(page.row_bytes());
  // Each list has a 0 before its first change, so that the change before
  // b1 can be looked at without a test.
  std::vector<Position> a(static_cast<size_t>(width) + kChangeSlack + 1),
      b(static_cast<size_t>(width) + kChangeSlack + 1);
  Position* cur = a.data() + 1;
  Position* ref = b.data() + 1;
  ref[0] = ref[1] = ref[2] = ref[3] = static_cast<Position>(width);
  int ref_changes = 0;
  const unsigned char* above = nullptr;
  BitWriter w(out);
  for (int y = 0; y < page.height; ++y) {
    w.Reserve(RowCodeBound(width));
    const unsigned char* row = page.row(y);
    // A row like the one above is one V0 code for each of its changes and
    // one for the end of the row; text pages are mostly such rows.
    if (above ? std::memcmp(row, above, row_bytes) == 0 : flipset::RowIsWhite(row, row_bytes)) {
      w.PutOnes(ref_changes + 1);
    } else {
      const int n = ChangingElements(row, width, cur);
      Encode2DRow(&w, cur, ref, width);
      std::swap(cur, ref);
      ref_changes = n;
    }
    above = row;
  }
  w.Reserve(8);
  w.Put(kEol);
  w.Put(kEol);
  w.Finish();
}

void EncodeG3Padded(const FaxPage& page, std::vector<unsigned char>* out) {
  const int width = page.width;
  std::vector<Position> changes(static_cast<size_t>(width) + kChangeSlack);
  BitWriter w(out);
  for (int y = 0; y < page.height; ++y) {
    w.Reserve(RowCodeBound(width));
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

}  // namespace

void EncodeG4(const FaxPage& page, std::vector<unsigned char>* out) {
  if (page.width % 8 != 0) return EncodeG4Padded(PadRows(page), out);
  EncodeG4Padded(page, out);
}

void EncodeG3(const FaxPage& page, std::vector<unsigned char>* out) {
  if (page.width % 8 != 0) return EncodeG3Padded(PadRows(page), out);
  EncodeG3Padded(page, out);
}

}  // namespace faxgate::boards
