/*
 * Checks the PCX line codec against hand-written codes, against round trips of random rows, and
 * against two slow byte-at-a-time models, ModelEncode and ModelDecode. Row bytes have bit 1 black
 * while the codes normally have bit 1 white, so expected values are the inverse of the pixels
 * unless white_is_zero is set. Encoding goes through Encode. Decoding goes either through Pcx2BMap
 * in one call, or through PcxStartLine and then PcxDecodeSome until PcxLineDone or the data's end,
 * and both routes must agree on the row and on the bytes consumed. Decode targets are often
 * prefilled with old pixels and followed by guard bytes, so that stale or stray writes show.
 */
#include "flipset/pcx_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "flipset/pixmap.h"
#include "tests/flipset/page_files.h"

namespace flipset {
namespace {

using Bytes = std::vector<unsigned char>;
using testfiles::Hex;

// Gives BMap2Pcx the full bound to write into, then shrinks the vector to the length it returned.
// A return of 0 comes out as an empty vector.
Bytes Encode(const Bytes& row) {
  Bytes out(PcxCodesBound(row.size()));
  out.resize(BMap2Pcx(out, row));
  return out;
}

// The codes are a count byte 0xC0 + n, n at most 63, then the inverted value. A white row of 216
// bytes is 3 * 63 + 27, so three FF FF pairs and then DB FF, as 0xC0 + 27 = 0xDB. A single byte
// goes bare only if its inverse is at most 0x3F: pixels 0xC0 give 3F, but 0xBF gives C1 40.
TEST(PcxEncode, ExampleRows) {
  struct Case {
    const char* name;
    Bytes row;
    Bytes codes;
  } cases[] = {
      {"all-white fax row", Bytes(kFaxLineBytes, 0x00),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDB, 0xFF}},
      {"run of 64", Bytes(64, 0x12), {0xFF, 0xED, 0xC1, 0xED}},
      {"run of 126", Bytes(126, 0x12), {0xFF, 0xED, 0xFF, 0xED}},
      {"run of 127", Bytes(127, 0x12), {0xFF, 0xED, 0xFF, 0xED, 0xC1, 0xED}},
      {"run of 63", Bytes(63, 0xFF), {0xFF, 0x00}},
      {"run of 2", Bytes(2, 0xF0), {0xC2, 0x0F}},
      {"single 0x3F bare", {0xC0}, {0x3F}},
      {"single 0x00 bare", {0xFF}, {0x00}},
      {"single 0x40 counted", {0xBF}, {0xC1, 0x40}},
      {"single 0xBF counted", {0x40}, {0xC1, 0xBF}},
      {"single 0xC0 counted", {0x3F}, {0xC1, 0xC0}},
      {"single 0xFF counted", {0x00}, {0xC1, 0xFF}},
      {"runs never merge across values", {0xFF, 0xFF, 0x00, 0xFE}, {0xC2, 0x00, 0xC1, 0xFF, 0x01}},
  };
  // Comparing hex strings rather than vectors makes a failure print the codes as they are written
  // in the table.
  for (const Case& c : cases) EXPECT_EQ(Hex(Encode(c.row)), Hex(c.codes)) << c.name;
}

// Ten equal bytes need only the two codes CA AA, yet 19 bytes of output are refused: the room
// asked for depends on the row's length, not on what the row would code to. A refusal returns 0
// and leaves the output untouched.
TEST(PcxEncode, RefusesTooSmallOutput) {
  Bytes row(10, 0x55);
  Bytes out(19, 0xEE);
  EXPECT_EQ(BMap2Pcx(out, row), 0u);
  EXPECT_EQ(out, Bytes(19, 0xEE));
}

TEST(PcxDecode, ExampleLines) {
  // linelen is the bytes of one plane in the data and rowbytes the bytes of the target row; they
  // may differ, and surplus plane bytes are decoded but dropped. consumed is where the next line's
  // codes would start, so it leaves out bytes after a full line and includes a count whose value
  // is missing.
  struct Case {
    const char* name;
    Bytes data;
    int planes, linelen, rowbytes;
    Bytes row;
    size_t consumed;
  } cases[] = {
      {"all-white fax row", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDB, 0xFF, 0x77}, 1, 216, 216,
       Bytes(216, 0x00), 8},
      {"0xC0 is a value", {0xC0, 0x00}, 1, 2, 2, {0x3F, 0xFF}, 2},
      {"bare and counted bytes", {0x3F, 0xC1, 0x40, 0xC3, 0x0F}, 1, 5, 5,
       {0xC0, 0xBF, 0xF0, 0xF0, 0xF0}, 5},
      {"repeat spans two planes", {0xC4, 0xF0, 0xC2, 0x0F}, 2, 3, 3, {0x0F, 0xFF, 0xFF}, 4},
      {"planes merge: black where any is black", {0x30, 0x0F, 0xC2, 0xFF, 0xC1, 0xFF, 0x00}, 3,
       2, 2, {0xCF, 0xFF}, 7},
      {"repeat past the last plane is cut", {0xC5, 0x00, 0xC1, 0xFF}, 1, 2, 2, {0xFF, 0xFF}, 2},
      {"data ends inside the line", {0xC2, 0x00}, 1, 4, 4, {0xFF, 0xFF, 0x00, 0x00}, 2},
      {"data ends after a count", {0x00, 0xC3}, 1, 4, 4, {0xFF, 0x00, 0x00, 0x00}, 2},
      {"plane wider than the row", {0x00, 0x0F, 0xC3, 0x00}, 1, 5, 2, {0xFF, 0xF0}, 4},
      {"plane narrower than the row", {0x00}, 1, 1, 3, {0xFF, 0x00, 0x00}, 1},
      {"no planes", {0x00, 0x00}, 0, 4, 2, {0x00, 0x00}, 0},
      {"no bytes per plane", {0x00, 0x00}, 1, 0, 2, {0x00, 0x00}, 0},
      {"negative bytes per plane", {0x00, 0x00}, 4, -216, 2, {0x00, 0x00}, 0},
  };
  // In the merging case the planes are 30 0F, FF FF and FF 00. Inverted they are CF F0, 00 00 and
  // 00 FF, and ORed together they give CF FF.
  for (const Case& c : cases) {
    Bytes buffer(c.rowbytes + 16, 0xA5);  // row + guard, first filled with old pixels
    std::span<unsigned char> row(buffer.data(), c.rowbytes);
    size_t consumed = Pcx2BMap(row, c.data, c.planes, c.linelen);
    EXPECT_EQ(Hex(Bytes(row.begin(), row.end())), Hex(c.row)) << c.name;
    EXPECT_EQ(consumed, c.consumed) << c.name;
    EXPECT_EQ(Bytes(buffer.begin() + c.rowbytes, buffer.end()), Bytes(16, 0xA5))
        << c.name << ": written past the row";
  }
}

// With white_is_zero the values go into the row as they are: 30 00 stays 30 00, where the default
// polarity would give CF FF.
TEST(PcxDecode, WhiteIsZeroPolarity) {
  Bytes row(2, 0x55);
  PcxLineDecoder d;
  PcxStartLine(&d, row, 1, 2, /*white_is_zero=*/true);
  Bytes data = {0x30, 0x00};
  EXPECT_EQ(PcxDecodeSome(&d, data), 2u);
  EXPECT_TRUE(PcxLineDone(d));
  EXPECT_EQ(Hex(row), Hex({0x30, 0x00}));
}

// Texture 0 draws each byte anew, texture 1 makes runs of 1 to 4 bytes, and other textures runs of
// 1 to 200. In the run textures about half the runs are white, so neighbouring runs can join into
// a longer one; the last run is cut at n.
Bytes RandomRow(std::mt19937& rng, size_t n, int texture) {
  Bytes row(n);
  size_t i = 0;
  while (i < n) {
    unsigned char v = texture == 0 ? static_cast<unsigned char>(rng())
                                   : (rng() & 1 ? 0x00 : static_cast<unsigned char>(rng()));
    size_t len = texture == 0 ? 1 : 1 + rng() % (texture == 1 ? 4 : 200);
    for (size_t k = 0; k < len && i < n; ++k) row[i++] = v;
  }
  return row;
}

TEST(PcxCodec, RandomRowsRoundTrip) {
  std::mt19937 rng(7);
  for (int texture = 0; texture < 3; ++texture) {
    for (int n = 0; n < 300; ++n) {
      // The size is at least 1, so an empty result from Encode can only mean that the encoder
      // refused the row.
      size_t size = n % 7 == 0 ? 1 + rng() % 300 : kFaxLineBytes;
      Bytes row = RandomRow(rng, size, texture);
      Bytes codes = Encode(row);
      ASSERT_FALSE(codes.empty());
      Bytes back(size, 0xEE);
      // Besides the pixels, the decoder must use up exactly the bytes the encoder wrote; otherwise
      // the next line of a page would start at the wrong byte.
      ASSERT_EQ(Pcx2BMap(back, codes, 1, static_cast<int>(size)), codes.size());
      ASSERT_EQ(back, row) << "texture " << texture << " row " << n;
    }
  }
}

// The run encoding stated byte by byte.
Bytes ModelEncode(const Bytes& row) {
  Bytes out;
  for (size_t i = 0; i < row.size();) {
    size_t len = 1;
    while (i + len < row.size() && row[i + len] == row[i]) ++len;
    const unsigned char v = static_cast<unsigned char>(~row[i]);
    i += len;
    // The test is on the whole run, before it is split. The odd byte left over from a longer run
    // therefore stays counted: 64 black bytes give FF 00 C1 00, not FF 00 00.
    if (len == 1 && v <= 0x3F) {
      out.push_back(v);
      continue;
    }
    // The loop stops at 63 rather than going down to 0, so a run of 126 ends in a second full
    // repeat. A count of 0 would be the byte 0xC0, which the decoder takes for a value.
    for (; len > 63; len -= 63) out.insert(out.end(), {0xFF, v});
    out.insert(out.end(), {static_cast<unsigned char>(0xC0 + len), v});
  }
  return out;
}

// Runs that start at every byte around the eight-byte words the row is
// compared in, and end short of, on and past a word's end, in rows that
// are not whole words too; then decoded back in full and from data that
// ends right after the run (the rest of the line is white).
TEST(PcxCodec, RunsAroundWordBoundaries) {
  for (size_t nbytes : {size_t{kFaxLineBytes}, size_t{213}, size_t{70}, size_t{9}, size_t{5}}) {
    // Starts up to 79 put the run at every offset within a word several times over; the rows of 9
    // and 5 bytes are just over and under one word.
    for (size_t start = 0; start < std::min<size_t>(nbytes, 80); ++start) {
      for (size_t len : {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 126, 127, 200}) {
        for (unsigned char ground : {0x00, 0xFF}) {
          Bytes row(nbytes, ground);
          const size_t end = std::min(nbytes, start + len);
          // The inverse of 0xA5 is 0x5A, too large to go bare, so even a run of one byte is
          // counted. A lone ground byte differs by colour: black goes bare as 00, white is coded
          // C1 FF.
          for (size_t i = start; i < end; ++i) row[i] = 0xA5;
          const std::string where = std::to_string(nbytes) + " bytes, run " +
                                    std::to_string(start) + "+" + std::to_string(len) + " on " +
                                    std::to_string(ground);
          Bytes codes = Encode(row);
          ASSERT_EQ(Hex(codes), Hex(ModelEncode(row))) << where;
          Bytes back(nbytes + 8, 0x5A);
          std::span<unsigned char> line(back.data(), nbytes);
          ASSERT_EQ(Pcx2BMap(line, codes, 1, static_cast<int>(nbytes)), codes.size()) << where;
          ASSERT_EQ(Bytes(back.begin(), back.begin() + nbytes), row) << where;
          ASSERT_EQ(Bytes(back.begin() + nbytes, back.end()), Bytes(8, 0x5A)) << where;
          // The data cut after the run's codes.
          Bytes head(row.begin(), row.begin() + end);
          Bytes expect = head;
          expect.resize(nbytes, 0x00);
          // The line still holds the full decode from above. On a black ground the bytes after the
          // run are 0xFF, so a decoder that did not whiten the rest of the line would be caught
          // here.
          Pcx2BMap(line, Encode(head), 1, static_cast<int>(nbytes));
          ASSERT_EQ(Bytes(back.begin(), back.begin() + nbytes), expect) << where << ", cut";
        }
      }
    }
  }
}

// Blank rows of every size are one run of white; a row with one black
// pixel anywhere, the last byte included, is not blank.
TEST(PcxEncode, BlankRowsAndOneBlackPixel) {
  // Up to 300 bytes the blank run passes 63, 126, 189 and 252, where the number of full repeats
  // and the final count change.
  for (size_t nbytes = 1; nbytes <= 300; ++nbytes) {
    Bytes row(nbytes, 0x00);
    ASSERT_EQ(Hex(Encode(row)), Hex(ModelEncode(row))) << nbytes << " bytes";
  }
  for (size_t nbytes : {size_t{kFaxLineBytes}, size_t{213}, size_t{33}, size_t{32}, size_t{31},
                        size_t{8}, size_t{1}}) {
    for (size_t p = 0; p < nbytes * 8; ++p) {
      Bytes row(nbytes, 0x00);
      // Pixel 0 is the top bit of byte 0; pixel 9 lands in byte 1 as 0x40.
      row[p / 8] = static_cast<unsigned char>(0x80 >> (p % 8));
      Bytes codes = Encode(row);
      ASSERT_EQ(Hex(codes), Hex(ModelEncode(row))) << nbytes << " bytes, pixel " << p;
      Bytes back(nbytes);
      Pcx2BMap(back, codes, 1, static_cast<int>(nbytes));
      ASSERT_EQ(back, row) << nbytes << " bytes, pixel " << p;
    }
  }
}

// The decoding stated byte by byte: planes merged, black where any plane is
// black, bytes past the row dropped, a repeat cut at the line's end.
struct ModelLine {
  Bytes row;
  size_t consumed = 0;
};
// Works on a position that counts through the planes in turn and folds it onto the row with a
// modulo, ORing each value in. The row starts white, so bytes that no plane reaches stay white.
ModelLine ModelDecode(const Bytes& data, int planes, int linelen, size_t rowbytes,
                      bool white_is_zero) {
  ModelLine m{Bytes(rowbytes, 0x00), 0};
  // Zero or negative sizes make the total zero or less, so the loop never runs and put never
  // divides by a zero linelen. The product is taken in long long so that it cannot overflow an
  // int.
  const long long total = static_cast<long long>(planes) * linelen;
  const unsigned char flip = white_is_zero ? 0x00 : 0xFF;
  long long done = 0;
  size_t i = 0;
  auto put = [&](unsigned char v) {
    const size_t pos = static_cast<size_t>(done % linelen);
    // done advances even when the byte falls outside the row, because it still takes up its place
    // in the plane.
    if (pos < rowbytes) m.row[pos] |= static_cast<unsigned char>(v ^ flip);
    ++done;
  };
  while (done < total && i < data.size()) {
    const unsigned char b = data[i++];
    // 0xC0 itself is a plain value, so a count taken from the low six bits is at least 1.
    if (b <= 0xC0) {
      put(b);
      continue;
    }
    // The count byte has already been taken, so it is part of consumed even though it puts nothing
    // in the row.
    if (i == data.size()) break;
    const unsigned char v = data[i++];
    for (int k = 0; k < (b & 0x3F) && done < total; ++k) put(v);
  }
  m.consumed = i;
  return m;
}

// Lines that are, or look nearly like, a blank line coded as the encoder
// codes it: each is decoded as the model decodes it, at once and byte by
// byte.
TEST(PcxDecode, BlankLinesAndNearMisses) {
  const Bytes blank216 = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDB, 0xFF};
  const Bytes next = {0xC2, 0x00, 0x3F};  // the start of a next line
  auto with = [](Bytes b, size_t at, unsigned char v) {
    b[at] = v;
    return b;
  };
  auto cat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Holds no expected row: ModelDecode supplies it. A short first repeat shows why next is
  // appended: 62 + 63 + 63 + 27 = 215 bytes, so the last byte comes from C2 00, whose second copy
  // is cut. The line then ends after 10 bytes of data, with its last byte black.
  struct Case {
    const char* name;
    Bytes data;
    int planes, linelen, rowbytes;
    bool white_is_zero;
  } cases[] = {
      {"blank fax line", cat(blank216, next), 1, 216, 216, false},
      {"blank fax line, bit 0 white: all black", cat(blank216, next), 1, 216, 216, true},
      {"blank line, bit 0 white", {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xDB, 0x00}, 1, 216, 216,
       true},
      {"blank fax line cut short", Bytes(blank216.begin(), blank216.begin() + 7), 1, 216, 216,
       false},
      {"a value byte not white", cat(with(blank216, 3, 0xFE), next), 1, 216, 216, false},
      {"the last value not white", cat(with(blank216, 7, 0x7F), next), 1, 216, 216, false},
      {"a shorter last repeat", cat(with(blank216, 6, 0xDA), next), 1, 216, 216, false},
      {"a longer last repeat", cat(with(blank216, 6, 0xDC), next), 1, 216, 216, false},
      {"a short first repeat", cat(with(blank216, 0, 0xFE), next), 1, 216, 216, false},
      {"blank line of another width", cat(blank216, next), 1, 215, 216, false},
      {"blank fax line into a narrower row", cat(blank216, next), 1, 216, 100, false},
      {"blank fax line into a wider row", cat(blank216, next), 1, 216, 230, false},
      {"two blank planes", cat(cat(blank216, blank216), next), 2, 216, 216, false},
      {"a blank plane, then one not", cat(blank216, {0xC1, 0x7F, 0xFF, 0xFF}), 2, 216, 216,
       false},
      {"blank line of 63 bytes", {0xFF, 0xFF, 0x00}, 1, 63, 63, false},
      {"blank line of 64 bytes", {0xFF, 0xFF, 0xC1, 0xFF, 0x00}, 1, 64, 64, false},
      {"blank line of 1 byte", {0xC1, 0xFF, 0x00}, 1, 1, 1, false},
      {"a bare white byte is not a count", {0xFF, 0x00}, 1, 1, 1, false},
  };
  for (const Case& c : cases) {
    const ModelLine want = ModelDecode(c.data, c.planes, c.linelen, c.rowbytes, c.white_is_zero);
    Bytes buffer(c.rowbytes + 16, 0xA5);
    std::span<unsigned char> row(buffer.data(), c.rowbytes);
    PcxLineDecoder d;
    PcxStartLine(&d, row, c.planes, c.linelen, c.white_is_zero);
    EXPECT_EQ(PcxDecodeSome(&d, c.data), want.consumed) << c.name;
    EXPECT_EQ(Hex(Bytes(row.begin(), row.end())), Hex(want.row)) << c.name;
    EXPECT_EQ(Bytes(buffer.begin() + c.rowbytes, buffer.end()), Bytes(16, 0xA5))
        << c.name << ": written past the row";
    // One byte at a time parts each count from its value, so the decoder has to carry the count
    // over from one call to the next.
    Bytes pieces(c.rowbytes, 0xA5);
    PcxStartLine(&d, pieces, c.planes, c.linelen, c.white_is_zero);
    size_t pos = 0;
    // The loop moves on only by what PcxDecodeSome returns, so each call on an unfinished line
    // must take its byte or the test would not end.
    while (!PcxLineDone(d) && pos < c.data.size())
      pos += PcxDecodeSome(&d, std::span<const unsigned char>(c.data.data() + pos, 1));
    EXPECT_EQ(pos, want.consumed) << c.name << ", byte by byte";
    EXPECT_EQ(Hex(pieces), Hex(want.row)) << c.name << ", byte by byte";
  }
}

// Long one-plane lines, whose codes go into the row a word at a time,
// cut after every byte and with stray bytes after them: each is decoded as
// the model decodes it, at once and in pieces, over a row first holding
// old pixels, so that a word stored past the decoded bytes and not made
// white again shows.
TEST(PcxDecode, LongLinesCutAnywhereMatchTheModel) {
  std::mt19937 rng(41);
  for (int n = 0; n < 60; ++n) {
    const int linelen = n % 3 == 0 ? 64 + static_cast<int>(rng() % 200) : kFaxLineBytes;
    // Every fourth row gets a width of its own, so planes wider and narrower than the row are
    // covered as well.
    const int rowbytes = n % 4 == 0 ? 64 + static_cast<int>(rng() % 200) : linelen;
    Bytes data = Encode(RandomRow(rng, static_cast<size_t>(linelen), n % 3));
    // About a quarter of the bytes are drawn again in every fifth line. Values can turn into
    // counts and counts into values, so a line may fill early or run out of data; the model
    // settles what is right.
    if (n % 5 == 0)
      for (auto& b : data) b = rng() % 4 ? b : static_cast<unsigned char>(rng());
    // Cut 0 passes no data at all. The loop over pieces then makes no decode call, so PcxStartLine
    // alone must have turned the 0xA5 bytes white.
    for (size_t cut = 0; cut <= data.size(); ++cut) {
      const Bytes part(data.begin(), data.begin() + static_cast<long>(cut));
      const ModelLine want = ModelDecode(part, 1, linelen, static_cast<size_t>(rowbytes), n % 2);
      Bytes buffer(static_cast<size_t>(rowbytes) + 16, 0xA5);
      std::span<unsigned char> row(buffer.data(), static_cast<size_t>(rowbytes));
      PcxLineDecoder d;
      PcxStartLine(&d, row, 1, linelen, n % 2);
      ASSERT_EQ(PcxDecodeSome(&d, part), want.consumed) << n << " cut " << cut;
      ASSERT_EQ(Hex(Bytes(row.begin(), row.end())), Hex(want.row)) << n << " cut " << cut;
      ASSERT_EQ(Bytes(buffer.begin() + rowbytes, buffer.end()), Bytes(16, 0xA5)) << n;
      Bytes pieces(static_cast<size_t>(rowbytes), 0xA5);
      PcxStartLine(&d, pieces, 1, linelen, n % 2);
      size_t pos = 0;
      while (!PcxLineDone(d) && pos < part.size()) {
        const size_t piece = std::min<size_t>(1 + rng() % 90, part.size() - pos);
        pos += PcxDecodeSome(&d, std::span<const unsigned char>(part.data() + pos, piece));
      }
      ASSERT_EQ(pos, want.consumed) << n << " cut " << cut << ", in pieces";
      ASSERT_EQ(Hex(pieces), Hex(want.row)) << n << " cut " << cut << ", in pieces";
    }
  }
}

// A line decoded from pieces of any size gives the same row and ends at
// the same byte as the line decoded at once.
TEST(PcxCodec, DecodingInPiecesMatchesDecodingAtOnce) {
  std::mt19937 rng(99);
  for (int n = 0; n < 300; ++n) {
    // linelen and rowbytes are drawn apart, so planes are cut or padded against the row in many
    // combinations.
    int planes = 1 + static_cast<int>(rng() % 4);
    int linelen = 1 + static_cast<int>(rng() % 80);
    int rowbytes = 1 + static_cast<int>(rng() % 80);
    Bytes data;
    // Each plane is coded by itself and its codes fill exactly linelen bytes, so the line is
    // complete before the random bytes at the end are reached.
    for (int p = 0; p < planes; ++p) {
      Bytes codes = Encode(RandomRow(rng, linelen, 1 + n % 2));
      data.insert(data.end(), codes.begin(), codes.end());
    }
    // Repeats that overrun planes, and trailing bytes of a next line.
    for (int k = 0; k < 8; ++k) data.push_back(static_cast<unsigned char>(rng()));
    Bytes whole(rowbytes), pieces(rowbytes);
    // The reference here is the decoder's own single call, not the model: the test is about state
    // kept between calls, with up to four planes merging.
    size_t at_once = Pcx2BMap(whole, data, planes, linelen);
    PcxLineDecoder d;
    PcxStartLine(&d, pieces, planes, linelen);
    size_t pos = 0;
    while (!PcxLineDone(d) && pos < data.size()) {
      size_t piece = std::min<size_t>(1 + rng() % 5, data.size() - pos);
      pos += PcxDecodeSome(&d, std::span<const unsigned char>(data.data() + pos, piece));
    }
    ASSERT_EQ(pos, at_once) << n;
    ASSERT_EQ(pieces, whole) << n;
  }
}

}  // namespace
}  // namespace flipset
