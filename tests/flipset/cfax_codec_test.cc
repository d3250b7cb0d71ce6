#include "flipset/cfax_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "flipset/pixmap.h"
#include "tests/flipset/page_files.h"

namespace flipset {
namespace {

using Bytes = std::vector<unsigned char>;
using testfiles::Hex;

// A 1728-pixel row built from alternating runs, white first.
Bytes RowFromRuns(const std::vector<int>& runs) {
  Bytes row(kFaxLineBytes, 0);
  int p = 0;
  bool black = false;
  for (int len : runs) {
    for (int i = 0; i < len && p < kFaxLinePixels; ++i, ++p)
      if (black) row[p / 8] |= static_cast<unsigned char>(0x80 >> (p % 8));
    black = !black;
  }
  return row;
}

Bytes Encode(const Bytes& row) {
  Bytes out(CfaxCodesBound(row.size()));
  size_t n = BMap2Cfax(out, row);
  out.resize(n);
  return out;
}

// Decodes codes into a row that first holds `previous` in every byte, with
// guard bytes on both sides that must stay untouched.
struct Decoded {
  Bytes row;
  size_t consumed = 0;
};
Decoded Decode(const Bytes& codes, unsigned char previous = 0xA5, int npixels = kFaxLinePixels) {
  Bytes buffer(kFaxLineBytes + 32, 0x5A);
  std::fill(buffer.begin() + 16, buffer.begin() + 16 + kFaxLineBytes, previous);
  std::span<unsigned char> row(buffer.data() + 16, kFaxLineBytes);
  Decoded d;
  d.consumed = Cfax2BMap(row, codes, npixels);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(buffer[i], 0x5A) << "guard before the row written at " << i;
    EXPECT_EQ(buffer[16 + kFaxLineBytes + i], 0x5A) << "guard after the row written at " << i;
  }
  d.row.assign(row.begin(), row.end());
  return d;
}

// The row encoding stated pixel by pixel: maximal alternating runs, white
// first; a pending literal takes the next runs' pixels; runs of 1 to 6
// pixels ending before the last byte open a literal; other runs are coded,
// after an owed zero-length code.
Bytes ModelEncode(const Bytes& row) {
  const int total = static_cast<int>(row.size()) * 8;
  auto black_at = [&](int p) { return (row[p / 8] >> (7 - p % 8)) & 1; };
  std::vector<std::pair<int, int>> runs;  // colour, length
  int colour = 0;
  for (int p = 0; p < total;) {
    int len = 0;
    while (p + len < total && black_at(p + len) == colour) ++len;
    runs.push_back({colour, len});
    p += len;
    colour ^= 1;
  }
  Bytes out;
  int pending = 0, filled = 0;
  unsigned literal = 0;
  bool owed = false;
  int pos = 0;
  for (auto [c, len] : runs) {
    int end = pos + len;
    pos = end;
    while (pending > 0 && len > 0) {
      if (c) literal &= ~(1u << (6 - filled)); else literal |= 1u << (6 - filled);
      ++filled;
      --pending;
      --len;
      if (pending == 0) {
        out.push_back(static_cast<unsigned char>(literal));
        if (len == 0) owed = true;
      }
    }
    if (len == 0) {
      if (pending == 0) owed = true;
      continue;
    }
    if (len <= 6 && end / 8 != static_cast<int>(row.size()) - 1 && end < total) {
      literal = c ? 0x80 : 0xFF;
      filled = len;
      pending = 7 - len;
      owed = false;
    } else {
      if (owed) out.push_back(0x01);
      if (len >= 64) out.push_back(static_cast<unsigned char>(0x40 + len / 64));
      out.push_back(static_cast<unsigned char>(0x01 + len % 64));
      owed = false;
    }
  }
  if (pending > 0) out.push_back(static_cast<unsigned char>(literal));
  return out;
}

TEST(CfaxTables, BitLengthAndPosnMask) {
  struct Case {
    unsigned char x, len;
  } cases[] = {{0x00, 0}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xE7, 3}, {0xFE, 7},
               {0xFF, 8}, {0x30, 2}, {0x01, 1}, {0x7F, 7}, {0x5C, 1}, {0x1E, 4}};
  for (const Case& c : cases) EXPECT_EQ(_BitLength[c.x], c.len) << "x=" << int(c.x);
  const unsigned char mask[10] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00, 0x00};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(PosnMask[k], mask[k]) << k;
}

TEST(CfaxEncode, ExampleRows) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes codes;
  } cases[] = {
      {"all white", RowFromRuns({1728}), {0x5B, 0x01}},
      {"all black", RowFromRuns({0, 1728}), {0x01, 0x5B, 0x01}},
      {"one black pixel first", RowFromRuns({0, 1, 1727}), {0xBF, 0x5A, 0x3A}},
      {"literal ends with its run", RowFromRuns({0, 1, 6, 20, 1701}),
       {0xBF, 0x01, 0x15, 0x5A, 0x26}},
      {"white 64 then black", RowFromRuns({64, 1664}), {0x41, 0x01, 0x5A, 0x01}},
      {"white 7 black 7 white rest", RowFromRuns({7, 7, 1714}), {0x08, 0x08, 0x5A, 0x33}},
      {"short white run in a literal", RowFromRuns({3, 4, 1721}), {0xF0, 0x01, 0x5A, 0x3A}},
      {"short run ending before the last byte", RowFromRuns({1714, 5, 9}),
       {0x5A, 0x33, 0x83, 0x08}},
      {"short run ending at the last byte", RowFromRuns({1715, 5, 8}), {0x5A, 0x34, 0x06, 0x09}},
      {"black tail in the last byte", RowFromRuns({1725, 3}), {0x5A, 0x3E, 0x04}},
  };
  for (const Case& c : cases) {
    Bytes codes = Encode(c.row);
    EXPECT_EQ(Hex(codes), Hex(c.codes)) << c.name;
    EXPECT_EQ(Decode(codes).row, c.row) << c.name;
  }
}

TEST(CfaxEncode, AlternatingPixelsAreLiterals) {
  for (unsigned char pattern : {0x55, 0xAA}) {
    Bytes row(kFaxLineBytes, pattern);
    Bytes codes = Encode(row);
    // 246 full literals cover pixels 0..1721; the runs in the last byte are
    // coded as runs.
    size_t literals = 0;
    for (unsigned char c : codes) literals += c >= 0x80;
    EXPECT_GE(literals, 246u) << Hex(codes);
    EXPECT_LE(codes.size(), 256u);
    for (unsigned char c : codes) {
      EXPECT_NE(c, 0x69);
      EXPECT_NE(c, 0x7F);
      EXPECT_NE(c, 0x00);
    }
    EXPECT_EQ(Decode(codes).row, row) << int(pattern);
  }
}

// Random rows of several textures: noise, short runs (text-like) and long
// runs; each must decode to itself and stay within the bound.
TEST(CfaxEncode, RandomRowsRoundTrip) {
  std::mt19937 rng(20240611);
  for (int texture = 0; texture < 4; ++texture) {
    for (int n = 0; n < 500; ++n) {
      Bytes row(kFaxLineBytes, 0);
      if (texture == 0) {
        for (auto& b : row) b = static_cast<unsigned char>(rng());
      } else {
        int max_run = texture == 1 ? 4 : texture == 2 ? 12 : 300;
        int p = 0;
        bool black = rng() & 1;
        while (p < kFaxLinePixels) {
          int len = 1 + static_cast<int>(rng() % max_run);
          for (int i = 0; i < len && p < kFaxLinePixels; ++i, ++p)
            if (black) row[p / 8] |= static_cast<unsigned char>(0x80 >> (p % 8));
          black = !black;
        }
      }
      Bytes codes = Encode(row);
      ASSERT_EQ(Hex(codes), Hex(ModelEncode(row))) << "texture " << texture << " row " << n;
      ASSERT_LE(codes.size(), CfaxCodesBound(kFaxLineBytes));
      for (unsigned char c : codes) ASSERT_TRUE(c != 0x69 && c != 0x7F && c != 0x00) << Hex(codes);
      ASSERT_EQ(Decode(codes).row, row) << "texture " << texture << " row " << n;
    }
  }
}

// The encoder's build for any processor gives the codes of the build this
// processor takes, and of the model, on rows of every texture and size.
TEST(CfaxEncode, ThePortableBuildMatchesTheModel) {
  std::mt19937 rng(20261222);
  for (int n = 0; n < 4000; ++n) {
    const size_t nbytes = n % 4 == 0 ? 1 + rng() % 40 : kFaxLineBytes;
    Bytes row(nbytes, 0);
    const int max_run = 1 + static_cast<int>(rng() % 300);
    int p = 0;
    bool black = rng() & 1;
    while (p < static_cast<int>(nbytes) * 8) {
      int len = 1 + static_cast<int>(rng() % max_run);
      for (int i = 0; i < len && p < static_cast<int>(nbytes) * 8; ++i, ++p)
        if (black) row[p / 8] |= static_cast<unsigned char>(0x80 >> (p % 8));
      black = !black;
    }
    Bytes portable(CfaxCodesBound(nbytes)), taken(CfaxCodesBound(nbytes));
    portable.resize(BMap2CfaxPortable(portable, row));
    taken.resize(BMap2Cfax(taken, row));
    ASSERT_EQ(Hex(portable), Hex(ModelEncode(row))) << Hex(row);
    ASSERT_EQ(Hex(taken), Hex(portable)) << Hex(row);
  }
}

// Short rows: every 2-byte row, decoded with its own pixel count.
TEST(CfaxEncode, EveryTwoByteRowRoundTrips) {
  for (int v = 0; v < 65536; ++v) {
    Bytes row = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    Bytes out(CfaxCodesBound(2));
    size_t n = BMap2Cfax(out, row);
    ASSERT_EQ(Hex(Bytes(out.begin(), out.begin() + n)), Hex(ModelEncode(row))) << v;
    Bytes back(2, 0xC3);
    Cfax2BMap(back, std::span<const unsigned char>(out.data(), n), 16);
    ASSERT_EQ(back, row) << v;
  }
}

// Short rows of every size put the row's last byte everywhere.
TEST(CfaxEncode, ShortRowsMatchTheModel) {
  std::mt19937 rng(3);
  for (int n = 0; n < 20000; ++n) {
    Bytes row(1 + rng() % 8);
    for (auto& b : row) b = static_cast<unsigned char>(rng() % 3 ? rng() : (rng() & 1) * 0xFF);
    Bytes out(CfaxCodesBound(row.size()));
    out.resize(BMap2Cfax(out, row));
    ASSERT_EQ(Hex(out), Hex(ModelEncode(row))) << Hex(row);
    Bytes back(row.size(), 0x3C);
    Cfax2BMap(back, out, static_cast<int>(row.size()) * 8);
    ASSERT_EQ(back, row) << Hex(row);
  }
}

// One run of the other colour on a plain row, at every start around the
// 64-pixel words the row is read in and of lengths that stop short of, end
// on and cross a word's end, in rows of 216 bytes and of sizes that are not
// whole words (the row's last bytes are then read as a partial word).
TEST(CfaxEncode, RunsAroundWordBoundariesMatchTheModel) {
  const int lengths[] = {1, 2, 6, 7, 8, 9, 57, 63, 64, 65, 71, 127, 128, 129, 200};
  for (int nbytes : {kFaxLineBytes, 213, 17, 9, 8, 7, 3}) {
    const int total = nbytes * 8;
    for (int ground = 0; ground < 2; ++ground) {
      for (int start = 0; start < std::min(total, 200); ++start) {
        for (int len : lengths) {
          Bytes row(static_cast<size_t>(nbytes), ground ? 0xFF : 0x00);
          for (int p = start; p < std::min(total, start + len); ++p)
            row[p / 8] ^= static_cast<unsigned char>(0x80 >> (p % 8));
          Bytes out(CfaxCodesBound(row.size()));
          out.resize(BMap2Cfax(out, row));
          ASSERT_EQ(Hex(out), Hex(ModelEncode(row)))
              << nbytes << " bytes, ground " << ground << ", run " << start << "+" << len;
          // Back through the decoder's word writer, with guard bytes after
          // the row.
          Bytes back(row.size() + 8, 0x5A);
          Cfax2BMap(std::span<unsigned char>(back.data(), row.size()), out, total);
          ASSERT_EQ(Bytes(back.begin(), back.begin() + nbytes), row)
              << nbytes << " bytes, ground " << ground << ", run " << start << "+" << len;
          ASSERT_EQ(Bytes(back.begin() + nbytes, back.end()), Bytes(8, 0x5A));
        }
      }
    }
  }
}

// Blank rows of every size are one white run; a row with one black pixel
// anywhere, the last byte included, is not blank.
TEST(CfaxEncode, BlankRowsAndOneBlackPixelMatchTheModel) {
  EXPECT_EQ(Hex(Encode(Bytes(kFaxLineBytes, 0x00))), Hex({0x5B, 0x01}));
  for (size_t nbytes = 0; nbytes <= size_t{kFaxLineBytes}; ++nbytes) {
    Bytes row(nbytes, 0x00);
    ASSERT_EQ(Hex(Encode(row)), Hex(ModelEncode(row))) << nbytes << " bytes";
  }
  for (int nbytes : {kFaxLineBytes, 213, 33, 32, 31, 8, 1}) {
    const int total = nbytes * 8;
    for (int p = 0; p < total; ++p) {
      Bytes row(static_cast<size_t>(nbytes), 0x00);
      row[p / 8] = static_cast<unsigned char>(0x80 >> (p % 8));
      Bytes codes = Encode(row);
      ASSERT_EQ(Hex(codes), Hex(ModelEncode(row))) << nbytes << " bytes, pixel " << p;
      Bytes back(row.size(), 0x3C);
      Cfax2BMap(back, codes, total);
      ASSERT_EQ(back, row) << nbytes << " bytes, pixel " << p;
    }
  }
}

// The densest pattern: a literal that ends where its run ends, a 7-pixel run
// that then needs the owed zero-length code, repeated.
TEST(CfaxEncode, WorstCaseStaysWithinBound) {
  std::vector<int> runs = {0};
  while (true) {
    int sum = 0;
    for (int r : runs) sum += r;
    if (sum >= kFaxLinePixels) break;
    runs.insert(runs.end(), {1, 6, 7});
  }
  Bytes row = RowFromRuns(runs);
  Bytes codes = Encode(row);
  EXPECT_GT(codes.size(), 300u);
  EXPECT_LE(codes.size(), CfaxCodesBound(kFaxLineBytes));
  EXPECT_EQ(Decode(codes).row, row);
}

TEST(CfaxEncode, RefusesTooSmallOutput) {
  Bytes row(kFaxLineBytes, 0);
  Bytes out(CfaxCodesBound(kFaxLineBytes) - 1, 0xEE);
  EXPECT_EQ(BMap2Cfax(out, row), 0u);
  EXPECT_EQ(out, Bytes(out.size(), 0xEE));
}

TEST(CfaxDecode, StopsAndClipsAsTheLineSays) {
  const Bytes white(kFaxLineBytes, 0);
  struct Case {
    const char* name;
    Bytes codes;
    Bytes row;
    size_t consumed;
  } cases[] = {
      {"leading marker skipped", {0x69, 0x5B, 0x01, 0x69}, white, 2},
      {"full line leaves the rest", {0x01, 0x5B, 0x01, 0x69}, RowFromRuns({0, 1728}), 2},
      {"closing marker not consumed", {0x5A, 0x01, 0x69, 0x3F}, RowFromRuns({1664}), 2},
      {"0x00 ends the codes, rest white", {0x01, 0x41, 0x00, 0x5A, 0x01},
       RowFromRuns({0, 64}), 2},
      {"make-up past the line end is clipped", {0x01, 0x7E, 0x7E, 0x05},
       RowFromRuns({0, 1728}), 2},
      {"terminating run clipped at the end", {0x5A, 0x40, 0x40, 0x40}, RowFromRuns({1727, 1}), 3},
      {"literal past pixel 1728 dropped", {0x5A, 0x3E, 0x80, 0x80}, RowFromRuns({1725, 3}), 3},
      {"literal straddles the end", {0x5A, 0x3E, 0xE1, 0x01}, RowFromRuns({1727, 1}), 3},
      {"codes left after the line is full skipped", {0x5B, 0x01, 0x10, 0x20}, white, 1},
      {"line without closing marker, rest white", {0x01, 0x41}, RowFromRuns({0, 64}), 2},
      {"empty codes: white", {}, white, 0},
      {"0x7F mid-byte keeps decoded pixels", {0x01, 0x04, 0x7F, 0x01, 0x5B},
       RowFromRuns({0, 3}), 2},
      {"zero-length run only switches", {0x01, 0x01, 0x01, 0x03, 0x7F}, RowFromRuns({0, 2}), 4},
  };
  for (const Case& c : cases) {
    for (unsigned char previous : {0x00, 0xFF, 0xA5}) {
      Decoded d = Decode(c.codes, previous);
      EXPECT_EQ(Hex(d.row), Hex(c.row)) << c.name << " over " << int(previous);
      EXPECT_EQ(d.consumed, c.consumed) << c.name;
    }
  }
}

TEST(CfaxDecode, PixelCountIsClippedToTheRow) {
  // A row shorter than a fax line and a pixel count larger than it: the
  // decoder must stop at the row's end.
  Bytes buffer(40, 0x5A);
  std::span<unsigned char> row(buffer.data() + 8, 16);
  Bytes codes = {0x01, 0x5B, 0x01};
  Cfax2BMap(row, codes, 100000);
  EXPECT_EQ(Bytes(row.begin(), row.end()), Bytes(16, 0xFF));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], 0x5A);
  for (int i = 24; i < 40; ++i) EXPECT_EQ(buffer[i], 0x5A);
  Bytes untouched(4, 0x77);
  EXPECT_EQ(Cfax2BMap(untouched, codes, -5), 0u);
  EXPECT_EQ(untouched, Bytes(4, 0x77));
}

// The decoding stated pixel by pixel: white first; a literal's seven bits
// (1 = white), as many as the line still takes, the colour then that of its
// last bit; runs of either kind cut at the line's end; 0x69, 0x7F and 0x00
// stop; the rest of the line white, the bits past it as they were.
struct ModelLine {
  Bytes row;
  size_t consumed = 0;
};
ModelLine ModelDecode(const Bytes& codes, Bytes row, int npixels) {
  const long total = std::clamp<long>(npixels, 0, static_cast<long>(row.size()) * 8);
  long p = 0;
  auto put = [&](int black) {
    const auto bit = static_cast<unsigned char>(0x80 >> (p % 8));
    row[p / 8] = static_cast<unsigned char>(black ? row[p / 8] | bit : row[p / 8] & ~bit);
    ++p;
  };
  int black = 0;
  size_t i = !codes.empty() && codes[0] == 0x69 ? 1 : 0;
  for (; p < total && i < codes.size(); ++i) {
    const unsigned b = codes[i];
    if (b >= 0x80) {
      for (int k = 6; k >= 0 && p < total; --k) put(!((b >> k) & 1));
      black = !(b & 1);
      continue;
    }
    if (b == 0x69 || b == 0x7F || b == 0x00) break;
    const long n = b >= 0x41 ? (b - 0x40) * 64L : b - 1;
    for (long k = 0; k < n && p < total; ++k) put(black);
    if (b < 0x41) black = !black;
  }
  while (p < total) put(0);
  return {row, i};
}

// Random code strings, mostly literals and short runs (the common codes)
// with runs of about 56 pixels, make-up runs and stops among them, decoded
// into rows of many sizes over old contents, with pixel counts that end the
// line anywhere, most of all in its last 64 pixels and inside a byte.
TEST(CfaxDecode, AnyCodesMatchTheModel) {
  std::mt19937 rng(20240623);
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  for (int n = 0; n < 20000; ++n) {
    const size_t rowbytes = n % 5 == 0 ? kFaxLineBytes : pick(64);
    Bytes codes(pick(n % 3 == 0 ? 40 : 400));
    for (auto& c : codes) {
      const unsigned w = pick(100);
      c = static_cast<unsigned char>(w < 50   ? 0x80 + pick(128)
                                     : w < 85 ? 0x01 + pick(0x40)
                                     : w < 93 ? 0x36 + pick(8)  // runs of 53 to 60 pixels
                                     : w < 98 ? 0x41 + pick(0x3E)
                                              : pick(256));
    }
    if (pick(4) == 0) codes.insert(codes.begin(), 0x69);
    const int full = static_cast<int>(rowbytes * 8);
    const int npixels = n % 4 == 0 ? full
                        : n % 4 == 1 ? full - static_cast<int>(pick(80))
                        : n % 4 == 2 ? static_cast<int>(pick(2100))
                                     : static_cast<int>(pick(20)) - 5;
    Bytes before(rowbytes + 16);
    for (auto& b : before) b = static_cast<unsigned char>(rng());
    const ModelLine want =
        ModelDecode(codes, Bytes(before.begin() + 8, before.end() - 8), npixels);
    Bytes buffer = before;
    std::span<unsigned char> row(buffer.data() + 8, rowbytes);
    const size_t consumed = Cfax2BMap(row, codes, npixels);
    const std::string what =
        std::to_string(rowbytes) + " bytes, " + std::to_string(npixels) + " pixels: " + Hex(codes);
    ASSERT_EQ(Hex(Bytes(row.begin(), row.end())), Hex(want.row)) << what;
    ASSERT_EQ(consumed, want.consumed) << what;
    ASSERT_TRUE(std::equal(buffer.begin(), buffer.begin() + 8, before.begin())) << what;
    ASSERT_TRUE(std::equal(buffer.end() - 8, buffer.end(), before.end() - 8)) << what;
  }
}

TEST(CfaxBits, SetBitsMovesTheCursorAndKeepsUnwrittenBits) {
  struct Case {
    int free;
    long count;
    int bit;
    int advance, free_after;
    Bytes row;  // after writing into 0x5A bytes
  } cases[] = {
      {8, 3, 1, 0, 5, {0xFA, 0x5A, 0x5A}},
      {8, 8, 0, 1, 8, {0x00, 0x5A, 0x5A}},
      {5, 5, 1, 1, 8, {0x5F, 0x5A, 0x5A}},
      {5, 7, 0, 1, 6, {0x40, 0x1A, 0x5A}},
      {3, 17, 1, 2, 2, {0x5F, 0xFF, 0xFE}},
      {0, 4, 1, 1, 4, {0x5A, 0xFA, 0x5A}},
      {8, 1, 7, 0, 7, {0xDA, 0x5A, 0x5A}},
  };
  for (const Case& c : cases) {
    Bytes row(3, 0x5A);
    BitCursor cur{row.data(), row.data() + row.size(), c.free};
    SetBits(&cur, c.bit, c.count);
    EXPECT_EQ(cur.pos - row.data(), c.advance) << c.free << "/" << c.count;
    EXPECT_EQ(cur.free, c.free_after) << c.free << "/" << c.count;
    EXPECT_EQ(Hex(row), Hex(c.row)) << c.free << "/" << c.count;
  }
  // Clipped at the end of the row.
  Bytes row(2, 0x00);
  BitCursor cur = MakeBitCursor(std::span<unsigned char>(row.data(), 1));
  SetBits(&cur, 1, 1000);
  EXPECT_EQ(Hex(row), Hex({0xFF, 0x00}));
}

TEST(CfaxBits, PackBitsSpillsIntoTheNextByte) {
  struct Case {
    int free;
    unsigned value;
    int count;
    int advance, free_after;
    Bytes row;  // after writing into 0x00 bytes
  } cases[] = {
      {8, 0xFE, 7, 0, 1, {0xFE, 0x00}},
      {3, 0xFE, 7, 1, 4, {0x07, 0xF0}},
      {1, 0x80, 7, 1, 2, {0x01, 0x00}},
      {7, 0xFF, 7, 1, 8, {0x7F, 0x00}},
      {2, 0xAA, 8, 1, 2, {0x02, 0xA8}},
  };
  for (const Case& c : cases) {
    Bytes row(2, 0x00);
    BitCursor cur{row.data(), row.data() + row.size(), c.free};
    PackBits(&cur, c.value, c.count);
    EXPECT_EQ(cur.pos - row.data(), c.advance) << c.free;
    EXPECT_EQ(cur.free, c.free_after) << c.free;
    EXPECT_EQ(Hex(row), Hex(c.row)) << c.free;
  }
}

}  // namespace
}  // namespace flipset
