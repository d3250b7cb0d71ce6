/*
 * Checks the writing and reading of page files against bytes the tests put together themselves.
 * PageBytes builds an expected file from a header, the codec's codes for each row and the 0x69
 * markers, while other tests spell the page data out by hand, which pins the codes as well. The
 * fixture's Write sends rows through create, write and close into a temporary site, and Read takes
 * a file back through open, read and close. Some tests drive a record directly, because a fault
 * has to be armed between two calls. Faults are not tied to a record, so the fixture clears them
 * after each test.
 */
#include "flipset/cfax_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "flipset/cfax_codec.h"
#include "flipset/phio.h"
#include "tests/flipset/page_files.h"
#include "tests/support/temp_site.h"

namespace flipset {
namespace {

using Bytes = std::vector<unsigned char>;
using Row = std::vector<unsigned char>;

// Built from iterators, not from a C string, so the zero bytes that fill most of a header stay in
// the compared text.
std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Text-like rows: mostly white, a few short black runs; some all white.
std::vector<Row> TextRows(int n, unsigned seed) {
  // The same n and seed give the same rows again, so a test can rebuild its expected rows instead
  // of keeping them.
  std::mt19937 rng(seed);
  std::vector<Row> rows;
  for (int k = 0; k < n; ++k) {
    Row row(kFaxLineBytes, 0);
    // A draw divisible by 3 leaves the row all zero bits, which is white.
    if (rng() % 3) {
      // The first run starts within the first 200 pixels. The inner loop leaves p just past a run,
      // and the step then adds 1 to 40 white pixels, so two runs cannot touch.
      for (int p = static_cast<int>(rng() % 200); p < kFaxLinePixels; p += 1 + rng() % 40) {
        int len = 1 + static_cast<int>(rng() % 12);
        // The leftmost pixel is the top bit of a byte: p = 10 sets 0x80 >> 2 = 0x20 in byte 1. The
        // second bound cuts a run at the right edge, which keeps p / 8 inside the row.
        for (int i = 0; i < len && p < kFaxLinePixels; ++i, ++p)
          row[p / 8] |= static_cast<unsigned char>(0x80 >> (p % 8));
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Gives the codec room for its stated bound, then shrinks the result to the count it returns. No
// 0x69 is part of the result; PageBytes adds the markers.
Bytes Codes(const Row& row) {
  Bytes out(CfaxCodesBound(row.size()));
  out.resize(BMap2Cfax(out, row));
  return out;
}

// The four id bytes and the resolution at offset 78 are set and the rest stays zero, which is also
// what a newly created file is expected to hold.
Bytes Header(uint8_t resolution) {
  Bytes h(kCfxHeadSize, 0);
  h[0] = 0x80;
  h[1] = 0x01;
  h[2] = 0x40;
  h[3] = 0x02;
  h[78] = resolution;
  return h;
}

// What a page file of these rows holds, line by line.
Bytes PageBytes(const std::vector<Row>& rows, uint8_t resolution = 0) {
  Bytes page = Header(resolution);
  for (const Row& r : rows) {
    // The marker goes in front of a row, so it also closes the row before it.
    page.push_back(0x69);
    Bytes c = Codes(r);
    page.insert(page.end(), c.begin(), c.end());
  }
  // After a last row the first of these six closes that row and the other five follow it. A page
  // without rows has the same six.
  page.insert(page.end(), 6, 0x69);
  return page;
}

class CfaxFileTest : public ::testing::Test {
 protected:
  // A fault that was armed but not used up would otherwise hit the file calls of the next test.
  void TearDown() override { dos::ClearFaults(); }

  // Writes the rows as a page file, one row per call, with a buffer of the
  // given size; false when a call failed.
  bool Write(const std::string& name, const std::vector<Row>& rows, int bufsize = 2048,
             uint8_t resolution = 0, int* close_rc = nullptr) {
    std::vector<unsigned char> buffer(bufsize);
    cfxfile f = testfiles::RecordOver<cfxfile>(buffer);
    // Set before the create call, because that call is the one that puts the header into the file.
    f.header.resolution = resolution;
    if (!OpenCFXFile(&f, name, kCfxCreate)) return false;
    bool ok = true;
    for (const Row& r : rows) {
      // The bits of a pixmap are a writable span, which a const row cannot supply.
      Row copy = r;
      // The values are pixels across, rows, bytes per row, two ones and the bits.
      pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, copy};
      if (WriteCFXLines(&f, pm) != 1) {
        ok = false;
        break;
      }
    }
    // The close also runs after a failed row, so the caller still gets its result through
    // close_rc. When the create call fails, close_rc is left untouched.
    int rc = CloseCFXFile(&f);
    if (close_rc) *close_rc = rc;
    return ok && rc == 0;
  }

  // Reads every line of a page file, `per_call` rows at a time, into rows
  // that first hold black pixels; -1 when the file does not open.
  int Read(const std::string& name, std::vector<Row>* rows, int bufsize = 2048, int per_call = 1) {
    std::vector<unsigned char> buffer(bufsize);
    cfxfile f = testfiles::RecordOver<cfxfile>(buffer);
    if (!OpenCFXFile(&f, name, kCfxRead)) return -1;
    rows->clear();
    while (true) {
      // A byte that the reader should have cleared and did not stays 0xFF and shows as black in
      // the comparison.
      std::vector<unsigned char> bitmap(static_cast<size_t>(per_call) * kFaxLineBytes, 0xFF);
      pixmap pm{kFaxLinePixels, per_call, kFaxLineBytes, 1, 1, bitmap};
      int n = ReadCFXLines(&f, pm);
      for (int k = 0; k < n; ++k) {
        auto row = pm.Row(k);
        rows->emplace_back(row.begin(), row.end());
      }
      // A short count is the sign of the page end. With 3 rows read 3 at a time the first call is
      // full, and a second one returning 0 ends the loop; 57 rows read 7 at a time take eight full
      // calls and one that gives 1.
      if (n < per_call) break;
    }
    EXPECT_EQ(CloseCFXFile(&f), 0);
    return static_cast<int>(rows->size());
  }

  // A bare name such as PAGE.001 given to OpenCFXFile is the file KVS/PAGE.001 of this site.
  faxgate::testing::TempSite site_;
};

// Resolution 0 is stored as it is, and the nonzero values tried, 1 and 200 among them, are stored
// as 2. With no rows the file is the 100-byte header and six 0x69 bytes, 106 in all.
TEST_F(CfaxFileTest, CreatedHeaderHoldsIdAndResolution) {
  struct Case {
    uint8_t given, stored;
  } cases[] = {{0, 0}, {1, 2}, {2, 2}, {200, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Write("PAGE.001", {}, 2048, c.given));
    Bytes file = Raw(site_.ReadFile("KVS/PAGE.001"));
    ASSERT_EQ(file.size(), kCfxHeadSize + 6);
    EXPECT_EQ(Str(Bytes(file.begin(), file.begin() + kCfxHeadSize)), Str(Header(c.stored)))
        << int(c.given);
  }
}

// Neighbouring bytes get different values, so a field that is shifted, swapped or stored high byte
// first fails at a named offset.
TEST(CfaxHead, FieldsAtTheirOffsets) {
  cfxfhead h;
  h.fileid = kCfxFileId;
  h.hour = 0x0102;
  h.minute = 0x0304;
  h.second = 0x0506;
  h.month = 0x0708;
  h.day = 0x090A;
  h.weekday = 0x0B0C;
  h.year = 0x0D0E;
  h.remote_id[0] = 'R';
  // Index 20 is the last byte of the id: it lands at offset 38 and file_name starts at 39. The
  // other arrays are marked at both ends in the same way.
  h.remote_id[20] = 'r';
  h.file_name[0] = 'F';
  h.file_name[9] = 'f';
  h.page = -2;
  h.size = 0x11223344;
  h.status = 0x5566;
  h.local_id[0] = 'L';
  h.local_id[20] = 'l';
  h.resolution = 2;
  h.picture_start = 0x77;
  h.reserved[0] = 0x88;
  h.reserved[19] = 0x99;
  // Filled with 0xEE while the second buffer below starts as zeros. A byte that EncodeCfxHead left
  // alone would differ between the two, so their equality also shows that the whole header is
  // written.
  Bytes b(kCfxHeadSize, 0xEE);
  EncodeCfxHead(h, b.data());
  struct Field {
    size_t offset;
    Bytes bytes;
  } fields[] = {
      {0, {0x80, 0x01, 0x40, 0x02}}, {4, {0x02, 0x01}}, {6, {0x04, 0x03}}, {8, {0x06, 0x05}},
      {10, {0x08, 0x07}}, {12, {0x0A, 0x09}}, {14, {0x0C, 0x0B}}, {16, {0x0E, 0x0D}},
      {18, {'R'}}, {38, {'r', 'F'}}, {48, {'f'}}, {49, {0xFE, 0xFF}},
      {51, {0x44, 0x33, 0x22, 0x11}}, {55, {0x66, 0x55}}, {57, {'L'}}, {77, {'l'}},
      {78, {0x02, 0x77, 0x88}}, {99, {0x99}},
  };
  for (const Field& f : fields)
    for (size_t i = 0; i < f.bytes.size(); ++i)
      EXPECT_EQ(b[f.offset + i], f.bytes[i]) << "offset " << f.offset + i;
  cfxfhead back = DecodeCfxHead(b.data());
  Bytes again(kCfxHeadSize);
  EncodeCfxHead(back, again.data());
  EXPECT_EQ(again, b);
}

// The id, the header length and the mode each decide alone: a good file is refused in modes 1 and
// 3, and 99 bytes are refused where 100 open, even with no page data after them.
TEST_F(CfaxFileTest, OpenRefusesWhatIsNoPageFile) {
  Bytes good = PageBytes({});
  Bytes bad_id = good;
  bad_id[3] = 0x03;
  struct Case {
    const char* name;
    Bytes bytes;
    int mode;
    bool opens;
  } cases[] = {
      {"good, read", good, kCfxRead, true},
      {"good, read and write", good, kCfxReadWrite, true},
      {"good, mode 1", good, 1, false},
      {"good, mode 3", good, 3, false},
      {"wrong id", bad_id, kCfxRead, false},
      {"header cut to 99 bytes", Bytes(good.begin(), good.begin() + 99), kCfxRead, false},
      {"empty", {}, kCfxRead, false},
      {"header only", Bytes(good.begin(), good.begin() + 100), kCfxRead, true},
  };
  for (const Case& c : cases) {
    site_.WriteFile("KVS/P.001", Str(c.bytes));
    Bytes buffer(2048);
    cfxfile f = testfiles::RecordOver<cfxfile>(buffer);
    cfxfile* got = OpenCFXFile(&f, "P.001", c.mode);
    EXPECT_EQ(got != nullptr, c.opens) << c.name;
    if (got) {
      EXPECT_EQ(f.xsize, kFaxLinePixels);
      EXPECT_EQ(CloseCFXFile(&f), 0);
    }
  }
  // The refusals above look at the null result alone; for a missing file PHERR must hold the DOS
  // error code too.
  cfxfile f{};
  EXPECT_EQ(OpenCFXFile(&f, "MISSING.001", kCfxRead), nullptr);
  EXPECT_EQ(PHERR, kDosFileNotFound);
}

TEST_F(CfaxFileTest, RowsWrittenReadBackExactly) {
  for (int n : {0, 1, 2, 3, 57, 1200}) {
    // The row count is part of the seed, so the page sizes do not share their rows.
    std::vector<Row> rows = TextRows(n, 100 + n);
    if (n >= 2) {
      rows.front() = Row(kFaxLineBytes, 0xFF);  // first and last lines are not white
      // 0x81 repeated puts two black pixels across each byte border and six white ones between, so
      // the runs do not line up with bytes.
      rows.back() = Row(kFaxLineBytes, 0x81);
    }
    ASSERT_TRUE(Write("OUT.001", rows));
    EXPECT_EQ(Str(PageBytes(rows)), site_.ReadFile("KVS/OUT.001")) << n;
    for (int per_call : {1, 7}) {
      std::vector<Row> back;
      EXPECT_EQ(Read("OUT.001", &back, 2048, per_call), n);
      EXPECT_TRUE(back == rows) << n << " rows, " << per_call << " per call";
    }
  }
}

// However large or small the buffer, the file holds the same bytes, and any
// buffer that holds the longest line reads it back.
TEST_F(CfaxFileTest, BufferSizeChangesNoByte) {
  std::vector<Row> rows = TextRows(300, 5);
  // 0x55 alternates white and black pixels, so the row is 1728 runs of one pixel.
  rows[10] = Row(kFaxLineBytes, 0x55);  // a long line
  Bytes expect = PageBytes(rows);
  for (int bufsize : {kCfxMinWriteBuffer, 2048, 65536}) {
    ASSERT_TRUE(Write("OUT.001", rows, bufsize));
    EXPECT_EQ(site_.ReadFile("KVS/OUT.001"), Str(expect)) << bufsize;
  }
  for (int bufsize : {300, 2048, 100000}) {
    std::vector<Row> back;
    EXPECT_EQ(Read("OUT.001", &back, bufsize), 300) << bufsize;
    EXPECT_TRUE(back == rows) << bufsize;
  }
  // A line longer than the buffer ends the page there.
  std::vector<Row> white(20, Row(kFaxLineBytes, 0));
  white[10] = Row(kFaxLineBytes, 0x55);
  ASSERT_TRUE(Write("LONG.001", white));
  std::vector<Row> back;
  EXPECT_EQ(Read("LONG.001", &back, 100), 10);
}

// The pixmap has 80 pixels in 10 bytes. The file must match that of a full-width row whose first
// 10 bytes are black, so the missing 1648 pixels are coded as white.
TEST_F(CfaxFileTest, WriterPadsNarrowRowsWhite) {
  Bytes buffer(2048);
  cfxfile f = testfiles::RecordOver<cfxfile>(buffer);
  ASSERT_TRUE(OpenCFXFile(&f, "N.001", kCfxCreate));
  Row narrow(10, 0xFF);
  pixmap pm{80, 1, 10, 1, 1, narrow};
  EXPECT_EQ(WriteCFXLines(&f, pm), 1);
  EXPECT_EQ(CloseCFXFile(&f), 0);
  Row full(kFaxLineBytes, 0);
  std::fill(full.begin(), full.begin() + 10, 0xFF);
  EXPECT_EQ(site_.ReadFile("KVS/N.001"), Str(PageBytes({full})));
}

// Hand-made page data: white lines, end marks, stray markers and damage.
TEST_F(CfaxFileTest, PageDataCases) {
  // In the data below 0x7F is a white line in one byte, 01 41 gives 64 black pixels and 01 5B 01 a
  // whole black line. 5B without the 01 before it gives a white line.
  const Row white(kFaxLineBytes, 0);
  const Row black(kFaxLineBytes, 0xFF);
  Row first_black(kFaxLineBytes, 0);
  first_black[0] = 0x80;
  Row black64(kFaxLineBytes, 0);
  std::fill(black64.begin(), black64.begin() + 8, 0xFF);
  struct Case {
    const char* name;
    Bytes data;  // after the header
    std::vector<Row> lines;
  } cases[] = {
      {"empty page", {0x69, 0x69, 0x69, 0x69, 0x69, 0x69}, {}},
      {"two lines", {0x69, 0x01, 0x5B, 0x01, 0x69, 0xBF, 0x5A, 0x3A, 0x69, 0x69, 0x69, 0x69, 0x69, 0x69},
       {black, first_black}},
      {"white lines after the last line",
       {0x69, 0x01, 0x5B, 0x01, 0x69, 0x7F, 0x7F, 0x7F, 0x69, 0x69, 0x69, 0x69, 0x69, 0x69},
       {black, white, white, white}},
      {"white line first", {0x69, 0x7F, 0x01, 0x5B, 0x01, 0x69, 0x69, 0x69, 0x69, 0x69, 0x69},
       {white, black}},
      {"data after the end mark ignored",
       {0x69, 0x01, 0x5B, 0x01, 0x69, 0x69, 0x69, 0x69, 0x69, 0x69, 0x7F, 0x01, 0x5B, 0x69},
       {black}},
      {"end mark of five", {0x69, 0x01, 0x5B, 0x01, 0x69, 0x69, 0x69, 0x69, 0x69}, {black}},
      {"no end mark", {0x69, 0x01, 0x5B, 0x01, 0x69, 0x01, 0x41, 0x69}, {black, black64}},
      {"cut end mark", {0x69, 0x01, 0x5B, 0x01, 0x69, 0x69, 0x69}, {black}},
      {"last line without its 0x69", {0x69, 0x01, 0x5B, 0x01, 0x69, 0x01, 0x41}, {black}},
      {"white line taken without a 0x69 after it", {0x69, 0x01, 0x5B, 0x01, 0x69, 0x7F}, {black, white}},
      {"stray markers stepped over", {0x69, 0x01, 0x41, 0x69, 0x69, 0x69, 0x01, 0x5B, 0x01, 0x69},
       {black64, black}},
      {"0x00 code: rest of the line white", {0x69, 0x01, 0x41, 0x00, 0x5A, 0x01, 0x69}, {black64}},
      {"huge make-up clipped", {0x69, 0x01, 0x7E, 0x7E, 0x7E, 0x69, 0x5B, 0x01, 0x69}, {black, white}},
      {"codes end early: rest white", {0x69, 0x01, 0x41, 0x69, 0x7F}, {black64, white}},
      {"0x7F inside a line", {0x69, 0x01, 0x41, 0x7F, 0x01, 0x5B, 0x69, 0x69, 0x69, 0x69, 0x69, 0x69},
       {black64}},
      {"no opening marker", {0x01, 0x5B, 0x01, 0x69, 0x69, 0x69, 0x69, 0x69, 0x69}, {black}},
      {"nothing after the header", {}, {}},
  };
  for (const Case& c : cases) {
    Bytes file = Header(0);
    file.insert(file.end(), c.data.begin(), c.data.end());
    site_.WriteFile("KVS/P.001", Str(file));
    // Reading three rows at a time makes the page end fall inside a call, and lets one call take
    // coded and one-byte white lines together.
    for (int per_call : {1, 3}) {
      std::vector<Row> back;
      EXPECT_EQ(Read("P.001", &back, 2048, per_call), static_cast<int>(c.lines.size()))
          << c.name;
      EXPECT_TRUE(back == c.lines) << c.name << ", " << per_call << " per call";
    }
  }
}

// Every length of a page file cut short: it opens from 100 bytes on, and
// gives exactly the coded lines whose closing 0x69 it still holds and the
// white lines whose byte it holds, each whole; a line cut inside its codes
// is not returned.
TEST_F(CfaxFileTest, TruncatedAtEveryLength) {
  std::vector<Row> rows = TextRows(12, 9);
  // This white row goes through the codec and gets a closing 0x69 like the others, unlike the two
  // 0x7F lines added below.
  rows[3] = Row(kFaxLineBytes, 0);
  Bytes page = PageBytes(rows);
  // Two white lines between the last line and the end mark.
  page.insert(page.end() - 5, {0x7F, 0x7F});
  rows.push_back(Row(kFaxLineBytes, 0));
  rows.push_back(Row(kFaxLineBytes, 0));
  std::vector<size_t> last_bytes;  // a coded line's closing 0x69, a white line's 0x7F
  // Index of the first code byte: the header takes 0 to 99 and the opening 0x69 is at 100.
  size_t pos = kCfxHeadSize + 1;
  for (size_t k = 0; k + 2 < rows.size(); ++k) {
    // Adding the code length moves pos to the closing 0x69; storing it with pos++ then steps to
    // the next row's first code.
    pos += Codes(rows[k]).size();
    last_bytes.push_back(pos++);
  }
  last_bytes.push_back(pos);
  last_bytes.push_back(pos + 1);
  for (size_t len = 0; len <= page.size(); ++len) {
    site_.WriteFile("KVS/CUT.001", Str(Bytes(page.begin(), page.begin() + len)));
    std::vector<Row> back;
    int n = Read("CUT.001", &back, 2048, 4);
    if (len < kCfxHeadSize) {
      EXPECT_EQ(n, -1) << len;
      continue;
    }
    // A byte at index i is in the file when i < len, so the lines expected are those whose last
    // byte lies before the cut.
    int expect = 0;
    while (expect < static_cast<int>(last_bytes.size()) && last_bytes[expect] < len) ++expect;
    ASSERT_EQ(n, expect) << "cut at " << len;
    for (int k = 0; k < n; ++k) EXPECT_TRUE(back[k] == rows[k]) << "cut at " << len << ", line " << k;
  }
}

TEST_F(CfaxFileTest, FailedWriteShowsAsShortCount) {
  // The header is the first write; the buffered line goes with the second.
  Bytes buffer(kCfxMinWriteBuffer);
  cfxfile f = testfiles::RecordOver<cfxfile>(buffer);
  ASSERT_TRUE(OpenCFXFile(&f, "FULL.001", kCfxCreate));
  // Armed after the open, so the header is already written. One write fails and later ones work
  // again.
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, 1);
  Row row(kFaxLineBytes, 0);
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, row};
  // Reported as written although it is still in the buffer. The second call has to empty the
  // buffer first, meets the fault and returns 0.
  EXPECT_EQ(WriteCFXLines(&f, pm), 1);
  EXPECT_EQ(WriteCFXLines(&f, pm), 0);
  EXPECT_EQ(WriteCFXLines(&f, pm), 0) << "written on after a failure";
  // The end mark is written, yet the close must still report the line that was lost.
  EXPECT_EQ(CloseCFXFile(&f), -1);
  // The end mark still closes what reached the file.
  Bytes expect = Header(0);
  expect.insert(expect.end(), 6, 0x69);
  EXPECT_EQ(site_.ReadFile("KVS/FULL.001"), Str(expect));
}

TEST_F(CfaxFileTest, FailedEndMarkFailsClose) {
  // Starts at 0 so that an early return from Write, which leaves it alone, cannot pass for a
  // failed close.
  int close_rc = 0;
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, 1, /*skip=*/1);
  EXPECT_FALSE(Write("FULL.001", TextRows(3, 1), 2048, 0, &close_rc));
  EXPECT_EQ(close_rc, -1);
}

TEST_F(CfaxFileTest, ReadErrorEndsThePage) {
  ASSERT_TRUE(Write("ERR.001", TextRows(5, 2)));
  Bytes buffer(2048);
  cfxfile f = testfiles::RecordOver<cfxfile>(buffer);
  ASSERT_TRUE(OpenCFXFile(&f, "ERR.001", kCfxRead));
  // One read fails. A reader that tried again would get data, so the second 0 below shows that the
  // record remembers the error.
  dos::InjectFault(dos::FaultOp::kRead, EIO, 1);
  Row row(kFaxLineBytes);
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, row};
  EXPECT_EQ(ReadCFXLines(&f, pm), 0);
  EXPECT_EQ(ReadCFXLines(&f, pm), 0) << "the page stays ended";
  EXPECT_EQ(CloseCFXFile(&f), 0);
}

TEST_F(CfaxFileTest, PixmapSmallerThanItsHeightIsNotOverrun) {
  ASSERT_TRUE(Write("P.001", TextRows(5, 3)));
  Bytes buffer(2048);
  cfxfile f = testfiles::RecordOver<cfxfile>(buffer);
  ASSERT_TRUE(OpenCFXFile(&f, "P.001", kCfxRead));
  std::vector<unsigned char> bitmap(kFaxLineBytes * 2 + 10);
  // The pixmap claims 5 rows, but its span holds two rows and 5 bytes. The vector goes on for 5
  // bytes more, which are set to 0xEE to catch a write past the span.
  pixmap pm{kFaxLinePixels, 5, kFaxLineBytes, 1, 1,
            std::span<unsigned char>(bitmap.data(), kFaxLineBytes * 2 + 5)};
  std::fill(bitmap.end() - 5, bitmap.end(), 0xEE);
  EXPECT_EQ(ReadCFXLines(&f, pm), 2);
  EXPECT_EQ(Bytes(bitmap.end() - 5, bitmap.end()), Bytes(5, 0xEE));
  EXPECT_EQ(CloseCFXFile(&f), 0);
}

}  // namespace
}  // namespace flipset

namespace flipset {
namespace {

// A record opened for reading and writing keeps its read-ahead to itself:
// closing it after reading adds the end mark at the file position and
// nothing else, and a record that has read lines writes none, nor the
// other way round.
TEST_F(CfaxFileTest, ReadWriteRecordNeverWritesItsReadAhead) {
  std::vector<Row> rows = TextRows(6, 12);
  ASSERT_TRUE(Write("RW.001", rows));
  const std::string before = site_.ReadFile("KVS/RW.001");
  // One read can fill the buffer with 2048 bytes after the header. A file below 2148 bytes is
  // therefore read to its end, and the end mark added at the close lands behind the old contents.
  ASSERT_LT(before.size(), 2048u + kCfxHeadSize) << "the read-ahead must reach the end";
  Bytes buffer(2048);
  cfxfile f = testfiles::RecordOver<cfxfile>(buffer);
  ASSERT_TRUE(OpenCFXFile(&f, "RW.001", kCfxReadWrite));
  Row row(kFaxLineBytes);
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, row};
  EXPECT_EQ(ReadCFXLines(&f, pm), 1);
  // After a read the buffer holds file data, so a write is refused with 0 and not mixed into it.
  EXPECT_EQ(WriteCFXLines(&f, pm), 0);
  EXPECT_EQ(CloseCFXFile(&f), 0);
  EXPECT_TRUE(site_.ReadFile("KVS/RW.001") == before + std::string(6, '\x69'));

  // The buffer serves a second record here, which is possible because the first one is closed.
  cfxfile g = testfiles::RecordOver<cfxfile>(buffer);
  ASSERT_TRUE(OpenCFXFile(&g, "W.001", kCfxCreate));
  Row black(kFaxLineBytes, 0xFF);
  pixmap one{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, black};
  EXPECT_EQ(WriteCFXLines(&g, one), 1);
  EXPECT_EQ(ReadCFXLines(&g, pm), 0) << "pending output read as page data";
  EXPECT_EQ(CloseCFXFile(&g), 0);
  EXPECT_EQ(site_.ReadFile("KVS/W.001"), Str(PageBytes({black})));
}

}  // namespace
}  // namespace flipset
