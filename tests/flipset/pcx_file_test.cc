/*
 * Writes, reads and patches PCX pages through the record functions, and compares the results with
 * bytes built independently from the row codec. Tests lay a record over a buffer, fill in the
 * header fields, open it, move lines through pixmaps and close it. The order matters: creating
 * puts a header on disk at once, while coded lines may wait in the buffer until a later call or
 * the close. Two bit senses meet here: a fax row has 1 for black, a plain one-bit file has 1 for
 * white. Bad input shows up as a refused open or a short line count.
 */
#include "flipset/pcx_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "flipset/pcx_codec.h"
#include "tests/flipset/page_files.h"
#include "tests/support/temp_site.h"

namespace flipset {
namespace {

using Bytes = std::vector<unsigned char>;
using Row = std::vector<unsigned char>;
using testfiles::ColourLayout;
using testfiles::ColourPcx;
using testfiles::HeaderPalette;
using testfiles::kHalfColours;
using testfiles::TailPalette;

// Files travel as strings and the codec works on unsigned bytes, so these two convert between
// them. Both copy by iterator range, so zero bytes inside a page survive.
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Codes of plane bytes as the file holds them (bit 1 white).
Bytes FileCodes(const Bytes& plane) {
  // BMap2Pcx takes pixmap bytes (bit 1 black) and flips them while coding. Flipping here first
  // cancels that, so a plane byte of 0x7F goes in as 0x80 and is stored as 0x7F again.
  Bytes inverted(plane.size());
  for (size_t i = 0; i < plane.size(); ++i) inverted[i] = static_cast<unsigned char>(~plane[i]);
  // The bound is the room the codes might need; the returned length is what they took, so the
  // vector is cut to it.
  Bytes out(PcxCodesBound(inverted.size()));
  out.resize(BMap2Pcx(out, inverted));
  return out;
}

// Builds a one-bit header on top of base, whose palette stays in force. The right edge is
// inclusive, so a width of 1728 is stored as 1727. winmaxy is left as base has it: the tests on
// these pages count the lines their data supplies.
pcxfhead ReadHeader(const pcxfhead& base, int width, int planes, int linelen) {
  pcxfhead h = base;
  h.manuid = 10;
  h.version = 5;
  h.encoding = 1;
  h.pixbits = 1;
  h.winminx = 0;
  h.winmaxx = static_cast<int16_t>(width - 1);
  h.planes = static_cast<uint8_t>(planes);
  h.linelen = static_cast<int16_t>(linelen);
  return h;
}

// A PCX file: the header, then each line's planes (file sense) coded.
Bytes PcxFile(const pcxfhead& h, const std::vector<std::vector<Bytes>>& lines) {
  Bytes file(kPcxHeadSize);
  EncodePcxHead(h, file.data());
  for (const auto& planes : lines)
    for (const Bytes& plane : planes) {
      // Each plane is coded on its own, so no run crosses from one plane or line into the next.
      Bytes c = FileCodes(plane);
      file.insert(file.end(), c.begin(), c.end());
    }
  return file;
}

// Rows made of runs, mostly white, that are the same for the same seed. Failures can therefore be
// repeated, and a test can rebuild the rows it wrote.
std::vector<Row> RandomRows(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Row> rows;
  for (int k = 0; k < n; ++k) {
    Row row(kFaxLineBytes, 0);
    for (size_t i = 0; i < row.size();) {
      // Three draws in four give 0x00, the rest a random byte. Neighbouring runs may share a value
      // and join into one longer than 30 bytes, so short and long codes both occur.
      unsigned char v = rng() % 4 ? 0x00 : static_cast<unsigned char>(rng());
      // The run length is 1 to 30, and the second condition stops a run that would pass the end of
      // the row.
      for (size_t len = 1 + rng() % 30; len > 0 && i < row.size(); --len) row[i++] = v;
    }
    rows.push_back(row);
  }
  return rows;
}

class PcxFileTest : public ::testing::Test {
 protected:
  // Faults are set outside the fixture, so one still pending at the end of a test would strike the
  // next test's file calls.
  void TearDown() override { dos::ClearFaults(); }

  // Writes rows as a fax-width PCX, one row per call.
  bool Write(const std::string& name, const std::vector<Row>& rows, int bufsize = 2048) {
    Bytes buffer(bufsize);
    // The record works in this buffer, so the buffer is declared first and outlives it.
    pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
    // These fields must be set before the open, which already writes them to the file. 1727 is the
    // last pixel column of a 1728-pixel line.
    f.header.winminx = 0;
    f.header.winminy = 0;
    f.header.winmaxx = 1727;
    f.header.horires = 204;
    f.header.vertres = 196;
    if (!OpenPCXFile(&f, name, kPcxCreate)) return false;
    bool ok = true;
    for (const Row& r : rows) {
      // A pixmap is a writable view, since reads fill it too, so the const row is copied first.
      Row copy = r;
      pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, copy};
      if (WritePCXLines(&f, pm) != 1) ok = false;
    }
    // The count is compared only when each row was taken; a refused row would make a second,
    // misleading failure.
    if (ok) {
      EXPECT_EQ(f.lineno, static_cast<int>(rows.size()));
    }
    // The close comes first in the expression so that it runs even after a refused row. It also
    // reports lines that only failed when the buffer was flushed.
    return ClosePCXFile(&f) == 0 && ok;
  }

  // Reads every line into rows of rowbytes that first hold black; -1 when
  // the file does not open.
  int Read(const std::string& name, std::vector<Row>* rows, int rowbytes = kFaxLineBytes,
           int bufsize = 2048, int per_call = 1) {
    Bytes buffer(bufsize);
    pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
    if (!OpenPCXFile(&f, name, kPcxRead)) return -1;
    rows->clear();
    // The loop normally ends on a short count. The guard keeps a reader that never runs dry from
    // hanging the test.
    for (int guard = 0; guard < 100000; ++guard) {
      // A fresh black bitmap for each call makes missing white padding visible: a byte the reader
      // forgot to set would stay 0xFF.
      Bytes bitmap(static_cast<size_t>(per_call) * rowbytes, 0xFF);
      pixmap pm{rowbytes * 8, per_call, rowbytes, 1, 1, bitmap};
      int n = ReadPCXLines(&f, pm);
      for (int k = 0; k < n; ++k) rows->emplace_back(pm.Row(k).begin(), pm.Row(k).end());
      // When the lines divide evenly by per_call, one more call returning 0 ends the loop: 3 lines
      // read 3 at a time take two calls.
      if (n < per_call) break;
    }
    EXPECT_EQ(ClosePCXFile(&f), 0);
    return static_cast<int>(rows->size());
  }

  // Names passed to the open calls resolve to this site's KVS directory, which is why tests look
  // at the same files as KVS/name. Each test gets its own fixture and so its own site.
  faxgate::testing::TempSite site_;
};

TEST_F(PcxFileTest, CreatedHeaderAfterLines) {
  for (int n : {0, 1, 5, 300}) {
    ASSERT_TRUE(Write("P.PCX", RandomRows(n, n)));
    Bytes file = Raw(site_.ReadFile("KVS/P.PCX"));
    ASSERT_GE(file.size(), kPcxHeadSize);
    Bytes expect(kPcxHeadSize, 0);
    // With the top at 0 the bottom edge is n - 1. No lines give -1, stored as 0xFFFF, and the
    // height is -1 - 0 + 1 = 0; 300 lines give 299, stored low byte first as 0x2B 0x01.
    const uint16_t winmaxy = static_cast<uint16_t>(n - 1);
    // Words are stored low byte first: 0xBF 0x06 is 1727, 0xCC is 204 and 0xC4 is 196. Bytes not
    // set here or below must be zero, the palette included.
    Bytes start = {0x0A, 0x03, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0xBF, 0x06,
                   static_cast<unsigned char>(winmaxy), static_cast<unsigned char>(winmaxy >> 8),
                   0xCC, 0x00, 0xC4, 0x00};
    std::copy(start.begin(), start.end(), expect.begin());
    expect[65] = 1;     // planes
    expect[66] = 0xD8;  // linelen 216
    EXPECT_EQ(Str(Bytes(file.begin(), file.begin() + kPcxHeadSize)), Str(expect)) << n;
    pcxfhead h = DecodePcxHead(file.data());
    EXPECT_EQ(PcxHeight(h), n);
  }
}

TEST_F(PcxFileTest, UnclosedFileKeepsTheProvisionalHeader) {
  Bytes buffer(2048);
  pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
  f.header.winminy = 10;
  f.header.winmaxx = 1727;
  ASSERT_TRUE(OpenPCXFile(&f, "P.PCX", kPcxCreate));
  // The file is read while the record is still open, so this is what a program that stopped here
  // would leave behind. It is a valid page of no lines: top 10, bottom 10 - 1 = 9.
  Bytes file = Raw(site_.ReadFile("KVS/P.PCX"));
  ASSERT_EQ(file.size(), kPcxHeadSize);
  EXPECT_EQ(DecodePcxHead(file.data()).winmaxy, 9);
  EXPECT_EQ(ClosePCXFile(&f), 0);
}

TEST_F(PcxFileTest, RowsWrittenReadBackExactly) {
  for (int n : {0, 1, 2, 40, 2200}) {
    std::vector<Row> rows = RandomRows(n, 50 + n);
    ASSERT_TRUE(Write("P.PCX", rows));
    Bytes file = Raw(site_.ReadFile("KVS/P.PCX"));
    ASSERT_GE(file.size(), kPcxHeadSize);
    // The header is taken from the file itself, as another test checks it; only the line data is
    // predicted here, each row coded separately.
    Bytes expect(file.begin(), file.begin() + kPcxHeadSize);
    for (const Row& r : rows) {
      Bytes c(PcxCodesBound(r.size()));
      c.resize(BMap2Pcx(c, r));
      expect.insert(expect.end(), c.begin(), c.end());
    }
    EXPECT_EQ(site_.ReadFile("KVS/P.PCX"), Str(expect)) << n;
    // The 20-byte buffer makes coded lines straddle refills. Reading 3 lines a call also exercises
    // a short last call: 40 rows are 13 full calls and one row.
    for (int bufsize : {20, 2048}) {
      std::vector<Row> back;
      EXPECT_EQ(Read("P.PCX", &back, kFaxLineBytes, bufsize, 3), n) << bufsize;
      EXPECT_TRUE(back == rows) << n << " rows, buffer " << bufsize;
    }
  }
}

TEST_F(PcxFileTest, BufferSizeChangesNoByte) {
  std::vector<Row> rows = RandomRows(100, 3);
  std::string first;
  // The smallest size is 432 bytes, room for one line at its worst, where each of the 216 bytes
  // takes a two-byte code. It sets the reference the larger buffers must match.
  for (int bufsize : {2 * kFaxLineBytes, 2048, 1 << 16}) {
    ASSERT_TRUE(Write("P.PCX", rows, bufsize));
    if (first.empty()) first = site_.ReadFile("KVS/P.PCX");
    EXPECT_EQ(site_.ReadFile("KVS/P.PCX"), first) << bufsize;
  }
}

// A row written as several copies gives the file that writing each copy
// as a line of its own gives, whatever room the buffer leaves (a flush
// between two copies of a row included), the header's line count included.
TEST_F(PcxFileTest, CopiesOfARowWriteTheSameFileAsEachCopyWritten) {
  std::vector<Row> rows = RandomRows(40, 11);
  // An all-white row and an even pattern shrink to a few codes, so many copies fit in the buffer,
  // unlike the random rows.
  rows.push_back(Row(kFaxLineBytes, 0x00));
  rows.push_back(Row(kFaxLineBytes, 0x55));
  for (int copies : {1, 2, 3}) {
    std::vector<Row> each;
    for (const Row& r : rows)
      for (int c = 0; c < copies; ++c) each.push_back(r);
    ASSERT_TRUE(Write("EACH.PCX", each));
    const std::string expected = site_.ReadFile("KVS/EACH.PCX");
    // Worst-case room for one coded line, 432 bytes. The sizes lie on and beside multiples of it
    // (863 is one byte short of two lines), where the choice between flushing and copying on
    // changes.
    const int need = 2 * kFaxLineBytes;
    for (int bufsize : {need, need + 1, 2 * need - 1, 2 * need, 3 * need + 5, 2048, 1 << 16}) {
      Bytes buffer(static_cast<size_t>(bufsize));
      pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
      // The same values as in Write, because the comparison below covers the header bytes too.
      f.header.winmaxx = 1727;
      f.header.horires = 204;
      f.header.vertres = 196;
      ASSERT_TRUE(OpenPCXFile(&f, "COPIES.PCX", kPcxCreate));
      for (const Row& r : rows) {
        Row copy = r;
        pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, copy};
        // The result counts pixmap rows taken, not lines written: three copies of one row return 1
        // but move lineno on by 3.
        ASSERT_EQ(WritePCXLineCopies(&f, pm, copies), 1);
      }
      EXPECT_EQ(f.lineno, static_cast<int>(each.size()));
      ASSERT_EQ(ClosePCXFile(&f), 0);
      EXPECT_TRUE(site_.ReadFile("KVS/COPIES.PCX") == expected)
          << copies << " copies, buffer " << bufsize;
    }
  }
  // No copies: nothing taken.
  Bytes buffer(2048);
  pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
  f.header.winmaxx = 1727;
  ASSERT_TRUE(OpenPCXFile(&f, "NONE.PCX", kPcxCreate));
  Row copy = rows[0];
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, copy};
  EXPECT_EQ(WritePCXLineCopies(&f, pm, 0), 0);
  EXPECT_EQ(f.lineno, 0);
  ASSERT_EQ(ClosePCXFile(&f), 0);
  EXPECT_EQ(site_.ReadFile("KVS/NONE.PCX").size(), static_cast<size_t>(kPcxHeadSize));
}

TEST_F(PcxFileTest, OpenChecksOnlyTheEncoding) {
  pcxfhead base;
  Bytes good = PcxFile(ReadHeader(base, 1728, 1, 216), {});
  Bytes other_maker = good;
  other_maker[0] = 0x33;
  Bytes no_rle = good;
  no_rle[2] = 0;
  struct Case {
    const char* name;
    Bytes bytes;
    int mode;
    bool opens;
  } cases[] = {
      {"good", good, kPcxRead, true},
      {"read and write", good, kPcxReadWrite, true},
      {"other manufacturer", other_maker, kPcxRead, true},
      {"encoding 0", no_rle, kPcxRead, false},
      {"header of 127 bytes", Bytes(good.begin(), good.begin() + 127), kPcxRead, false},
      {"mode 1", good, 1, false},
      {"mode 257", good, 257, false},
  };
  for (const Case& c : cases) {
    site_.WriteFile("KVS/P.PCX", Str(c.bytes));
    Bytes buffer(16);
    pcxfile f = testfiles::RecordOver<pcxfile>(buffer);  // smaller than a line: still fine for reading
    pcxfile* got = OpenPCXFile(&f, "P.PCX", c.mode);
    EXPECT_EQ(got != nullptr, c.opens) << c.name;
    // A refused open leaves nothing to close, so only an opened record goes through ClosePCXFile.
    if (got) {
      EXPECT_EQ(f.xsize, 1728) << c.name;
      EXPECT_EQ(ClosePCXFile(&f), 0) << c.name;
    }
  }
}

// Pages of other shapes read into fax rows: wider cut, narrower padded
// white, planes merged, palette deciding which bit is white.
TEST_F(PcxFileTest, PageShapesAndPolarity) {
  // Palette entries are three bytes each, so bytes 0 to 2 are the colour of bit 0 and bytes 3 to 5
  // that of bit 1. The plain header leaves its palette at the default, and bit 1 then reads as
  // white.
  pcxfhead plain;
  pcxfhead white_black;  // entry 0 white, entry 1 black
  for (int i = 0; i < 3; ++i) white_black.palette[i] = 0xFF;
  pcxfhead black_white;
  for (int i = 3; i < 6; ++i) black_white.palette[i] = 0xFF;
  const Bytes white_fax(kFaxLineBytes, 0x00);
  auto bytes = [](size_t n, unsigned char v) { return Bytes(n, v); };
  // Takes the bytes by value, so calls can be nested to change several bytes without touching the
  // original.
  auto with = [](Bytes b, size_t i, unsigned char v) {
    b[i] = v;
    return b;
  };
  // Some values worked out: a width of 1723 is 215 bytes and 3 pixels, so a black line ends in
  // 0xE0. Two planes give black where either is black: 0x0F and 0xF0 flip to 0xF0 and 0x0F,
  // together 0xFF. With white at entry 0 the bits already have the pixmap's sense, so 0x81 stays
  // 0x81; otherwise 0x7E flips to 0x81.
  struct Case {
    const char* name;
    pcxfhead header;
    std::vector<Bytes> planes;  // file sense
    Row row;                    // 216-byte pixmap row read
  } cases[] = {
      {"fax width", ReadHeader(plain, 1728, 1, 216), {with(bytes(216, 0xFF), 0, 0x7F)},
       with(white_fax, 0, 0x80)},
      {"wider page cut to 1728",
       ReadHeader(plain, 2400, 1, 300),
       {with(with(bytes(300, 0xFF), 215, 0xFE), 216, 0x00)},
       with(white_fax, 215, 0x01)},
      {"narrower page padded white, padding bits ignored",
       ReadHeader(plain, 1000, 1, 126),
       {with(bytes(126, 0x00), 0, 0xFF)},
       [&] {
         // 1000 pixels are exactly 125 bytes. Byte 0 is white in the file, bytes 1 to 124 are
         // black, and byte 125 is line padding whose black bits must not show.
         Row r(kFaxLineBytes, 0);
         std::fill(r.begin() + 1, r.begin() + 125, 0xFF);
         return r;
       }()},
      {"odd width", ReadHeader(plain, 1723, 1, 216), {bytes(216, 0x00)},
       with(bytes(216, 0xFF), 215, 0xE0)},
      {"two planes merged", ReadHeader(plain, 1728, 2, 216),
       {with(bytes(216, 0xFF), 0, 0x0F), with(bytes(216, 0xFF), 0, 0xF0)},
       with(white_fax, 0, 0xFF)},
      {"white at palette entry 0", ReadHeader(white_black, 1728, 1, 216),
       {with(bytes(216, 0x00), 3, 0x81)}, with(white_fax, 3, 0x81)},
      {"black at palette entry 0", ReadHeader(black_white, 1728, 1, 216),
       {with(bytes(216, 0xFF), 3, 0x7E)}, with(white_fax, 3, 0x81)},
      {"palette rule only for one plane", ReadHeader(white_black, 1728, 2, 216),
       {with(bytes(216, 0xFF), 3, 0x7E), bytes(216, 0xFF)}, with(white_fax, 3, 0x81)},
  };
  for (const Case& c : cases) {
    // The line is stored twice. The second reads correctly only if the first used up all its
    // bytes, including those cut off or ignored.
    site_.WriteFile("KVS/S.PCX", Str(PcxFile(c.header, {c.planes, c.planes})));
    std::vector<Row> back;
    ASSERT_EQ(Read("S.PCX", &back), 2) << c.name;
    EXPECT_TRUE(back[0] == c.row && back[1] == c.row) << c.name;
  }
}

// Grey and colour pages read as one bit a pixel, black where the colour's
// luminance is below half, from a file and from memory. Every page holds
// the colours black, white, grey 127, grey 128, red, green, blue, yellow
// in turn (2-bit pages the first four), so every row reads 0xAA bytes.
TEST_F(PcxFileTest, GreyAndColourPagesReadBlackBelowHalfTheirLuminance) {
  const std::vector<uint32_t>& colours = kHalfColours;
  const std::array<unsigned char, 48> header_palette = HeaderPalette(colours);
  const std::vector<uint32_t> indexes = {0, 1, 2, 3, 4, 5, 6, 7};
  auto layout = [](int pixbits, int planes, std::vector<uint32_t> pattern) {
    ColourLayout l;
    l.pixbits = pixbits;
    l.planes = planes;
    l.pattern = std::move(pattern);
    return l;
  };
  struct Case {
    const char* name;
    ColourLayout layout;
  };
  std::vector<Case> cases = {
      {"8 bits in 3 planes", layout(8, 3, colours)},
      {"8 bits with its palette", layout(8, 1, indexes)},
      {"8 bits without a palette: grey levels", layout(8, 1, {0, 255, 127, 128})},
      {"4 bits with the header palette", layout(4, 1, indexes)},
      {"4 bits, header palette all 0: grey levels", layout(4, 1, {0, 15, 7, 8})},
      {"2 bits with the header palette", layout(2, 1, {0, 1, 2, 3})},
  };
  // The palettes are attached by position in the list, so a case inserted further up would move
  // them to the wrong page.
  cases[1].layout.tail = TailPalette(colours);
  cases[3].layout.palette = header_palette;
  cases[5].layout.palette = header_palette;
  // A narrower page is white past its width; a wider one is cut.
  Case narrow{"8 bits in 3 planes, 1000 wide", layout(8, 3, colours)};
  narrow.layout.width = 1000;
  Case wide{"4 bits, 2000 wide", layout(4, 1, indexes)};
  wide.layout.width = 2000;
  wide.layout.palette = header_palette;
  cases.push_back(narrow);
  cases.push_back(wide);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The eight colours alternate dark and light: black, dark grey, red and blue are below half,
    // the others above, giving bits 10101010. The grey levels follow suit, as 7 of 15 is below
    // half and 8 of 15 above.
    Row expect(kFaxLineBytes, 0xAA);
    if (c.layout.width < kFaxLinePixels) {
      // The width of 1000 divides by 8, so white starts at a whole byte, 125, with no mixed byte
      // to work out.
      std::fill(expect.begin() + c.layout.width / 8, expect.end(), 0);
    }
    const std::string file = ColourPcx(c.layout);
    site_.WriteFile("KVS/C.PCX", file);
    std::vector<Row> back;
    ASSERT_EQ(Read("C.PCX", &back), 3);
    for (const Row& r : back) EXPECT_TRUE(r == expect);
    pcxfile m{};
    const Bytes bytes = Raw(file);
    ASSERT_TRUE(OpenPCXMemory(&m, bytes));
    std::vector<unsigned char> rows(3 * kFaxLineBytes);
    // The file was read one line a call; here one call fetches all three lines, so both ways of
    // calling are compared with the same row.
    pixmap pm{kFaxLinePixels, 3, kFaxLineBytes, 1, 1, rows};
    ASSERT_EQ(ReadPCXLines(&m, pm), 3);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(Row(pm.Row(k).begin(), pm.Row(k).end()) == expect);
  }
}

// Bits and planes no writer uses give no lines: no pixel is guessed.
TEST_F(PcxFileTest, KindsNoWriterMakesGiveNoLines) {
  for (auto [pixbits, planes] : {std::pair{8, 2}, {8, 4}, {4, 3}, {3, 1}, {16, 1}}) {
    SCOPED_TRACE(std::to_string(pixbits) + " bits, " + std::to_string(planes) + " planes");
    ColourLayout l;
    l.pixbits = pixbits;
    l.planes = planes;
    // Long enough even for a fax row of 16-bit pixels, 1728 * 2 = 3456 bytes, so the bit and plane
    // counts alone cause the refusal.
    l.linelen = 4000;
    site_.WriteFile("KVS/K.PCX", ColourPcx(l));
    std::vector<Row> back;
    // 0 rather than -1: such a file still opens, and only its lines are withheld.
    EXPECT_EQ(Read("K.PCX", &back), 0);
  }
}

TEST_F(PcxFileTest, HeadersWithoutLineDataGiveNoLines) {
  pcxfhead base;
  struct Case {
    const char* name;
    int planes, linelen;
  } cases[] = {{"no planes", 0, 216}, {"linelen 0", 1, 0}, {"negative linelen", 1, -4}};
  for (const Case& c : cases) {
    Bytes file = PcxFile(ReadHeader(base, 1728, 1, 216), {{Bytes(216, 0x00)}});
    // The file is built valid, line data included, and then patched, so the changed field is the
    // only reason to give no lines. A linelen of -4 becomes the bytes 0xFC 0xFF.
    file[65] = static_cast<unsigned char>(c.planes);
    file[66] = static_cast<unsigned char>(c.linelen);
    file[67] = static_cast<unsigned char>(c.linelen >> 8);
    site_.WriteFile("KVS/Z.PCX", Str(file));
    std::vector<Row> back;
    EXPECT_EQ(Read("Z.PCX", &back), 0) << c.name;
  }
}

// A header that claims lines far larger than the data: the row is never
// overrun and the data, once used up, ends the page.
TEST_F(PcxFileTest, HugeLinesClaimedByTheHeader) {
  pcxfhead base;
  Bytes file = PcxFile(ReadHeader(base, 1728, 255, 32767), {});
  // One claimed line is 255 * 32767 = 8355585 bytes. Even if each of these 5000 bytes stood for
  // the longest run of 63, they would give 315000, so the first line uses them all up. It still
  // counts as a line, hence the result of 1.
  for (int i = 0; i < 5000; ++i) file.push_back(static_cast<unsigned char>(0xC0 + i % 64));
  site_.WriteFile("KVS/H.PCX", Str(file));
  std::vector<Row> back;
  EXPECT_EQ(Read("H.PCX", &back, kFaxLineBytes, 2048, 4), 1);
}

// Every length of a file cut short: it opens from 128 bytes on and gives
// exactly the lines whose first byte it still holds, the last one decoded
// as far as its data goes.
TEST_F(PcxFileTest, TruncatedAtEveryLength) {
  std::vector<Row> rows = RandomRows(8, 11);
  ASSERT_TRUE(Write("FULL.PCX", rows));
  Bytes page = Raw(site_.ReadFile("KVS/FULL.PCX"));
  // Offsets of the first code of each line, found by coding the rows again. The check against the
  // file size confirms that they match the lines as written.
  std::vector<size_t> starts;
  size_t pos = kPcxHeadSize;
  for (const Row& r : rows) {
    starts.push_back(pos);
    Bytes c(PcxCodesBound(r.size()));
    pos += BMap2Pcx(c, r);
  }
  ASSERT_EQ(pos, page.size());
  for (size_t len = 0; len <= page.size(); ++len) {
    site_.WriteFile("KVS/CUT.PCX", Str(Bytes(page.begin(), page.begin() + len)));
    std::vector<Row> back;
    int n = Read("CUT.PCX", &back, kFaxLineBytes, 300, 3);
    if (len < kPcxHeadSize) {
      EXPECT_EQ(n, -1) << len;
      continue;
    }
    // A line counts once its first byte is present. The first line starts at 128, so a file of 128
    // bytes gives none and one of 129 bytes gives one.
    int expect = 0;
    while (expect < static_cast<int>(starts.size()) && starts[expect] < len) ++expect;
    ASSERT_EQ(n, expect) << "cut at " << len;
    for (int k = 0; k < n; ++k) {
      size_t end = k + 1 < static_cast<int>(starts.size()) ? starts[k + 1] : page.size();
      Row want = rows[k];
      if (end > len) {
        // The cut line is decoded straight from the bytes left, over a filler that differs from
        // the black Read starts with. The two rows agree only if the decoder sets the bytes it has
        // no data for.
        want.assign(kFaxLineBytes, 0xEE);
        Pcx2BMap(want, std::span<const unsigned char>(page.data() + starts[k], len - starts[k]), 1,
                 kFaxLineBytes);
      }
      EXPECT_TRUE(back[k] == want) << "cut at " << len << ", line " << k;
    }
  }
}

TEST_F(PcxFileTest, WriterRefusals) {
  Bytes buffer(2048);
  pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
  f.header.winmaxx = 1727;
  ASSERT_TRUE(OpenPCXFile(&f, "W.PCX", kPcxCreate));
  Row row(kFaxLineBytes, 0);
  pixmap two_bits{kFaxLinePixels, 1, kFaxLineBytes, 2, 1, row};
  EXPECT_EQ(WritePCXLines(&f, two_bits), 0);
  // The page is 1728 pixels wide, so a row of 800 is refused rather than padded.
  pixmap narrow{800, 1, 100, 1, 1, row};
  EXPECT_EQ(WritePCXLines(&f, narrow), 0);
  EXPECT_EQ(f.lineno, 0);
  // Refused rows leave the line count alone, so the bottom edge still says no lines and the file
  // closes as a bare header.
  EXPECT_EQ(f.header.winmaxy, -1);
  EXPECT_EQ(ClosePCXFile(&f), 0);
  EXPECT_EQ(site_.ReadFile("KVS/W.PCX").size(), kPcxHeadSize);
}

TEST_F(PcxFileTest, HeaderRewriteKeepsThePosition) {
  ASSERT_TRUE(Write("U.PCX", RandomRows(3, 4)));
  const std::string before = site_.ReadFile("KVS/U.PCX");
  Bytes buffer(2048);
  pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
  ASSERT_TRUE(OpenPCXFile(&f, "U.PCX", kPcxRead));
  EXPECT_EQ(UpdPCXHeader(&f), 1) << "a file opened for reading is not rewritten";
  EXPECT_EQ(ClosePCXFile(&f), 0);
  // The buffer can serve a second record because the first one is already closed.
  pcxfile g = testfiles::RecordOver<pcxfile>(buffer);
  ASSERT_TRUE(OpenPCXFile(&g, "U.PCX", kPcxReadWrite));
  g.header.vertres = 98;
  EXPECT_EQ(UpdPCXHeader(&g), 0);
  EXPECT_EQ(ClosePCXFile(&g), 0);
  std::string after = site_.ReadFile("KVS/U.PCX");
  ASSERT_EQ(after.size(), before.size());
  // vertres is the word at bytes 14 and 15. It was 196 and is now 98, which fits in the low byte;
  // everything from byte 16 on, line data included, must be unchanged.
  EXPECT_EQ(static_cast<unsigned char>(after[14]), 98);
  EXPECT_EQ(after.substr(16), before.substr(16));
}

TEST_F(PcxFileTest, FailedWritesAreReported) {
  // Header, then the lines: the buffered lines fail when flushed at close.
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, 1, /*skip=*/1);
  EXPECT_FALSE(Write("F.PCX", RandomRows(4, 1)));
  // With a buffer of one line, the second line's call sees the failure.
  dos::ClearFaults();
  Bytes buffer(2 * kFaxLineBytes);
  pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
  f.header.winmaxx = 1727;
  ASSERT_TRUE(OpenPCXFile(&f, "G.PCX", kPcxCreate));
  // Set after the open, so that the header still gets written.
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, -1);
  Row row(kFaxLineBytes, 0x5A);
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, row};
  // The first line only goes into the buffer, so it succeeds despite the fault. The second needs
  // worst-case room again and must flush first, which fails.
  EXPECT_EQ(WritePCXLines(&f, pm), 1);
  EXPECT_EQ(WritePCXLines(&f, pm), 0);
  EXPECT_EQ(ClosePCXFile(&f), -1);
}

TEST_F(PcxFileTest, ReadErrorEndsTheImage) {
  ASSERT_TRUE(Write("R.PCX", RandomRows(3, 2)));
  Bytes buffer(2048);
  pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
  ASSERT_TRUE(OpenPCXFile(&f, "R.PCX", kPcxRead));
  // Set after the open, so the header is read normally and the first fetch of line data fails.
  dos::InjectFault(dos::FaultOp::kRead, EIO, 1);
  Row row(kFaxLineBytes);
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, row};
  EXPECT_EQ(ReadPCXLines(&f, pm), 0);
  // The fault covers a single read and is used up by now, so this 0 shows that the record
  // remembers the error and does not carry on from an unknown position.
  EXPECT_EQ(ReadPCXLines(&f, pm), 0);
  EXPECT_EQ(ClosePCXFile(&f), 0);
}

}  // namespace
}  // namespace flipset

namespace flipset {
namespace {

// A record opened for reading and writing keeps its read-ahead to itself:
// closing it after reading puts none of it back into the file, and a
// record that has read lines writes none, nor the other way round.
TEST_F(PcxFileTest, ReadWriteRecordNeverWritesItsReadAhead) {
  ASSERT_TRUE(Write("U.PCX", RandomRows(300, 8)));
  const std::string before = site_.ReadFile("KVS/U.PCX");
  ASSERT_GT(before.size(), 2048u + kPcxHeadSize) << "the read-ahead must not reach the end";
  Bytes buffer(2048);
  pcxfile f = testfiles::RecordOver<pcxfile>(buffer);
  ASSERT_TRUE(OpenPCXFile(&f, "U.PCX", kPcxReadWrite));
  Row row(kFaxLineBytes);
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, row};
  EXPECT_EQ(ReadPCXLines(&f, pm), 1);
  // Once lines have been read, the buffer holds file data, and coded output added to it would mix
  // the two. The record therefore refuses to change direction.
  EXPECT_EQ(WritePCXLines(&f, pm), 0);
  EXPECT_EQ(ClosePCXFile(&f), 0);
  EXPECT_TRUE(site_.ReadFile("KVS/U.PCX") == before);

  pcxfile g = testfiles::RecordOver<pcxfile>(buffer);
  g.header.winmaxx = 1727;
  ASSERT_TRUE(OpenPCXFile(&g, "W.PCX", kPcxCreate));
  Row black(kFaxLineBytes, 0xFF);
  pixmap one{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, black};
  EXPECT_EQ(WritePCXLines(&g, one), 1);
  // The reverse case: the buffer now holds a coded line that has not reached the file. The refused
  // read must not disturb it, as the page read back below shows.
  EXPECT_EQ(ReadPCXLines(&g, pm), 0) << "pending output read as image data";
  EXPECT_EQ(ClosePCXFile(&g), 0);
  std::vector<Row> back;
  EXPECT_EQ(Read("W.PCX", &back), 1);
  EXPECT_TRUE(back[0] == black);
}

}  // namespace
}  // namespace flipset
