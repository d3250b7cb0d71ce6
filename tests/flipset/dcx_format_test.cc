/*
 * Checks how the offset table at the head of a DCX file is decoded, encoded, judged and read. Two
 * forms are covered: the fixed table of kDcxHeadSize bytes, held in a DcxTable, and a compact one
 * only as long as its pages need. In both, word 0 is the magic, the words after it are file
 * offsets of pages counted from 1, and a 0 word ends the list. No length is stored: a page runs to
 * the next offset, the last one to the end of the file, so judging a page takes the file size too.
 */
#include "flipset/dcx_format.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/endian.h"
#include "dos/faults.h"
#include "flipset/phio.h"
#include "tests/support/temp_site.h"

namespace flipset {
namespace {

using Bytes = std::vector<unsigned char>;

// Offsets go in from word 1 and the untouched rest stays 0, which supplies the end mark. Nothing
// checks the bounds, so pass fewer than kDcxWords offsets.
DcxTable Table(std::initializer_list<uint32_t> offsets, uint32_t magic = kDcxMagic) {
  DcxTable t{};
  t[0] = magic;
  int k = 1;
  for (uint32_t o : offsets) t[k++] = o;
  return t;
}

TEST(DcxTable, DecodesFromFileBytes) {
  // Two whole little-endian words and three bytes of a third. Padded, 10 20 00 would read as
  // 0x2010; taken as 0 it ends the list, hence a count of 1.
  Bytes file = {0xB1, 0x68, 0xDE, 0x3A, 0x04, 0x10, 0x00, 0x00, 0x10, 0x20, 0x00};
  DcxTable t;
  // The filler shows that decoding also overwrites the words the file does not reach.
  t.fill(0xEEEEEEEE);
  DecodeDcxTable(file, &t);
  EXPECT_TRUE(DcxHasMagic(t));
  EXPECT_EQ(t[1], 0x1004u);
  EXPECT_EQ(t[2], 0u) << "a word cut short by the end of the file is 0";
  for (int k = 3; k < kDcxWords; ++k) ASSERT_EQ(t[k], 0u) << k;
  EXPECT_EQ(DcxPageCount(t), 1);

  Bytes other = file;
  other[3] = 0x3B;
  DecodeDcxTable(other, &t);
  EXPECT_FALSE(DcxHasMagic(t));

  std::array<unsigned char, kDcxHeadSize> bytes;
  // 70000 is 0x11170, stored as 70 11 01 00, so an offset wider than 16 bits is covered.
  DcxTable written = Table({4100, 70000});
  EncodeDcxTable(written, bytes);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
            Bytes({0xB1, 0x68, 0xDE, 0x3A, 0x04, 0x10, 0, 0, 0x70, 0x11, 0x01, 0}));
  DecodeDcxTable(bytes, &t);
  EXPECT_EQ(t, written);
}

TEST(DcxTable, PageExtents) {
  // A bad page is often blamed on the one before it, whose end it sets: with 4100, 4600, 4300 page
  // 1 has 500 bytes, but page 2 would end before it starts, so first_bad is 2. With the single
  // offset 12 the table takes words 0 to 2, bytes 0 to 11, and a page may start right behind it.
  struct Case {
    const char* name;
    DcxTable table;
    int64_t size;
    std::vector<DcxPage> pages;  // the sound pages, in order
    DcxTableCheck check;
    // Counted from 1; 0 when no page is to blame, which includes a missing magic.
    int first_bad;
  } cases[] = {
      {"no pages", Table({}), 4100, {}, DcxTableCheck::kOk, 0},
      {"no magic", Table({4100}, 0x3ADE68B0), 5000, {}, DcxTableCheck::kNotDcx, 0},
      {"one page runs to the end", Table({4100}), 5000, {{4100, 900}}, DcxTableCheck::kOk, 0},
      {"three pages", Table({4100, 4300, 4600}), 5000, {{4100, 200}, {4300, 300}, {4600, 400}},
       DcxTableCheck::kOk, 0},
      {"short table, page right after its 0 entry", Table({12}), 40, {{12, 28}},
       DcxTableCheck::kOk, 0},
      {"page on the table's 0 entry", Table({8}), 40, {}, DcxTableCheck::kDamagedPage, 1},
      {"page inside the table", Table({4100, 100}), 5000, {}, DcxTableCheck::kDamagedPage, 1},
      {"offsets run backwards", Table({4100, 4600, 4300}), 5000, {{4100, 500}},
       DcxTableCheck::kDamagedPage, 2},
      {"empty page", Table({4100, 4100, 4200}), 5000, {}, DcxTableCheck::kDamagedPage, 1},
      {"next page past the end", Table({4100, 4200, 6000}), 5000, {{4100, 100}},
       DcxTableCheck::kDamagedPage, 2},
      {"last page starts at the end", Table({4100, 5000}), 5000, {{4100, 900}},
       DcxTableCheck::kDamagedPage, 2},
      {"file shorter than its table", Table({4100}), 300, {}, DcxTableCheck::kDamagedPage, 1},
  };
  for (const Case& c : cases) {
    // No case expects -1, so a check that leaves first_bad unset fails.
    int first_bad = -1;
    EXPECT_EQ(DcxCheckTable(c.table, c.size, &first_bad), c.check) << c.name;
    EXPECT_EQ(first_bad, c.first_bad) << c.name;
    for (size_t k = 0; k < c.pages.size(); ++k) {
      DcxPage page;
      ASSERT_EQ(DcxPageExtent(c.table, static_cast<int>(k + 1), c.size, &page), DcxPageCheck::kOk)
          << c.name << " page " << k + 1;
      EXPECT_EQ(page.offset, c.pages[k].offset) << c.name << " page " << k + 1;
      EXPECT_EQ(page.length, c.pages[k].length) << c.name << " page " << k + 1;
    }
  }
}

TEST(DcxTable, PageCheckReasons) {
  // Page 2 starts at 12, within the table, and also lies before page 1 and ends past 8000;
  // kInsideTable wins over both other reasons.
  DcxTable t = Table({4100, 12, 9000});
  DcxPage page;
  EXPECT_EQ(DcxPageExtent(t, 0, 8000, &page), DcxPageCheck::kNoSuchPage);
  EXPECT_EQ(DcxPageExtent(t, 4, 8000, &page), DcxPageCheck::kNoSuchPage);
  EXPECT_EQ(DcxPageExtent(t, 1, 8000, &page), DcxPageCheck::kBackwards);
  EXPECT_EQ(DcxPageExtent(t, 2, 8000, &page), DcxPageCheck::kInsideTable);
  EXPECT_EQ(DcxPageExtent(t, 3, 8000, &page), DcxPageCheck::kPastEnd);
  // Page 3 would fit by itself, 4500 to 8000, but starts before page 2, so a page is compared with
  // its predecessor as well.
  DcxTable u = Table({4100, 5000, 4500});
  EXPECT_EQ(DcxPageExtent(u, 3, 8000, &page), DcxPageCheck::kBackwards);
}

// Page numbers have three digits: 999 pages are taken, 1000 are not, and
// a full table of 1024 entries is counted without reading past it.
TEST(DcxTable, PageCountLimit) {
  for (int pages : {998, 999, 1000, 1023, 1024}) {
    DcxTable t{};
    t[0] = kDcxMagic;
    // With 1024 pages the last word is taken and no 0 entry is left to stop the count.
    for (int k = 1; k <= pages; ++k) t[k] = 4100 + 200 * static_cast<uint32_t>(k - 1);
    // The count itself is not capped; the limit of 999 is applied by DcxCheckTable.
    EXPECT_EQ(DcxPageCount(t), pages);
    int first_bad = -1;
    DcxTableCheck want = pages > 999 ? DcxTableCheck::kTooManyPages : DcxTableCheck::kOk;
    // Each page is 200 bytes, so the file ends exactly where the last page does.
    EXPECT_EQ(DcxCheckTable(t, 4100 + 200LL * pages, &first_bad), want) << pages;
  }
}

TEST(DcxTable, ReadFromAFile) {
  faxgate::testing::TempSite site;
  std::array<unsigned char, kDcxHeadSize> bytes;
  EncodeDcxTable(Table({4100, 4300}), bytes);
  std::string whole(bytes.begin(), bytes.end());
  struct Case {
    const char* name;
    std::string file;
    // Bytes read, not the file's size: at most the 4100 of the table, even with page data behind
    // it.
    long got;
    int pages;
  } cases[] = {
      {"table and page data", whole + std::string(500, '\x0a'), 4100, 2},
      {"file shorter than the table", whole.substr(0, 9), 9, 1},
      {"empty file", "", 0, 0},
  };
  for (const Case& c : cases) {
    site.WriteFile("KVS/IN.DCX", c.file);
    int h = phopen("IN.DCX", kPhRead);
    ASSERT_GT(h, 0);
    DcxTable t;
    // Left in place, these 7s would count as pages; the short and empty files show that unread
    // words become 0.
    t.fill(7);
    EXPECT_EQ(ReadDcxTable(h, &t), c.got) << c.name;
    EXPECT_EQ(DcxPageCount(t), c.pages) << c.name;
    EXPECT_EQ(t[0] == kDcxMagic, c.got >= 4) << c.name;
    EXPECT_EQ(phclose(h), 0);
  }
  // IN.DCX is still the empty file of the last case, where a working read returns 0, so the -1
  // below comes from the fault.
  int h = phopen("IN.DCX", kPhRead);
  ASSERT_GT(h, 0);
  dos::InjectFault(dos::FaultOp::kRead, EIO, 1);
  DcxTable t;
  EXPECT_EQ(ReadDcxTable(h, &t), -1);
  // The fault is not tied to this handle, so it is cleared before anything else reads.
  dos::ClearFaults();
  EXPECT_EQ(phclose(h), 0);
}

// The compact table: as many entries as pages, the end mark, then page 1.
TEST(DcxCompactTable, EncodesOffsetsBehindTheEndMark) {
  // Magic, three offsets and the end mark take 20 bytes, so the pages start at 20, 20 + 10 = 30
  // and 30 + 3 = 33.
  const std::vector<uint32_t> sizes = {10, 3, 7};
  Bytes table = EncodeCompactDcxTable(sizes);
  EXPECT_EQ(table, (Bytes{0xB1, 0x68, 0xDE, 0x3A, 20, 0, 0, 0, 30, 0, 0, 0, 33, 0, 0, 0, 0, 0, 0, 0}));
  std::vector<uint32_t> offsets;
  ASSERT_EQ(DecodeCompactDcxTable(table, 20 + 10 + 3 + 7, 999, &offsets), DcxTableCheck::kOk);
  EXPECT_EQ(offsets, (std::vector<uint32_t>{20, 30, 33}));
  // With no pages the magic and the end mark remain, 8 bytes.
  EXPECT_EQ(EncodeCompactDcxTable({}), (Bytes{0xB1, 0x68, 0xDE, 0x3A, 0, 0, 0, 0}));
}

TEST(DcxCompactTable, DecodeRejectsWhatIsNotSound) {
  auto words = [](std::initializer_list<uint32_t> w) {
    Bytes b(4 * w.size());
    size_t i = 0;
    for (uint32_t v : w) dos::EncodeU32(b.data() + 4 * i++, v);
    return b;
  };
  // `bytes` holds just the table while `size` is that of the whole file. The sound case has a
  // 16-byte table and pages at 16 to 20 and 20 to 30. Unlike the fixed table, one cut before its
  // end mark is kNotDcx even with the right magic. A page at 30 in a 30-byte file would be empty
  // and counts as damaged.
  const struct {
    const char* what;
    Bytes bytes;
    int64_t size;
    int max_pages;
    DcxTableCheck check;
  } cases[] = {
      {"sound", words({kDcxMagic, 16, 20, 0}), 30, 999, DcxTableCheck::kOk},
      {"no magic", words({kDcxMagic + 1, 16, 20, 0}), 30, 999, DcxTableCheck::kNotDcx},
      {"cut before the end mark", words({kDcxMagic, 16, 20}), 30, 999, DcxTableCheck::kNotDcx},
      {"too short for a magic", Bytes{0xB1, 0x68}, 2, 999, DcxTableCheck::kNotDcx},
      {"more pages than the cap", words({kDcxMagic, 16, 20, 0}), 30, 1, DcxTableCheck::kTooManyPages},
      {"as many pages as the cap", words({kDcxMagic, 12, 0}), 30, 1, DcxTableCheck::kOk},
      {"page inside the table", words({kDcxMagic, 12, 20, 0}), 30, 999, DcxTableCheck::kDamagedPage},
      {"pages backwards", words({kDcxMagic, 20, 16, 0}), 30, 999, DcxTableCheck::kDamagedPage},
      {"page past the end", words({kDcxMagic, 16, 30, 0}), 30, 999, DcxTableCheck::kDamagedPage},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> offsets;
    EXPECT_EQ(DecodeCompactDcxTable(c.bytes, c.size, c.max_pages, &offsets), c.check) << c.what;
  }
}

}  // namespace
}  // namespace flipset
