// The converter run in-process: page contents, refused and damaged input,
// read and write failures, disk-error answers and the abort key.
#include "flipset/converter.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/keyboard.h"
#include "tests/flipset/page_files.h"
#include "tests/support/temp_site.h"

namespace flipset {
namespace {

using faxgate::testing::TempSite;
using namespace testfiles;

// Holds the text without the line breaks printed around it; a comparison with the whole output has
// to add them.
constexpr const char kPrompt[] = "User Interruption!  <ESC> to Abort, any key to continue. ";

// Runs the converter inside the test process, with files in a temporary site and a scripted
// keyboard. The abort flag, key source, faults, thread count and memory limit are global to the
// converter, so they are set before a test and put back after it. A test that runs several cases
// in a loop has to reset what the previous case changed.
class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag stays 1 after a refused retry, and CritErrHandler then fails the next error without
    // asking.
    AbortFlag = 0;
    NoKeys();
  }
  void TearDown() override {
    dos::SetKeySourceForTest(std::nullopt);
    dos::ClearFaults();
    // The reset uses -1 because 0 is itself a setting, the run with one thread.
    SetWorkerThreadsForTest(-1);
    SetPageMemoryLimitForTest(0);
  }

  // The keyboard of a run with no key ever typed.
  void NoKeys() {
    // The first function tells whether a key is waiting, the second reads one; -1 stands for no
    // key to be had.
    dos::SetKeySourceForTest(dos::KeySource{[] { return false; }, [] { return -1; }});
  }

  // A keyboard on which a key is waiting at the nth look (counting from 1)
  // and the keys read are those of `answers` in turn (-1 when used up).
  void KeyAt(int nth, std::vector<int> answers) {
    // Counting starts again here, so nth counts the looks made after this call.
    polls_ = 0;
    answers_ = std::move(answers);
    // The functions use members of the fixture, so they must not outlive it; TearDown takes the
    // key source away first.
    dos::SetKeySourceForTest(dos::KeySource{[this, nth] { return ++polls_ == nth; },
                                            [this] {
                                              if (answers_.empty()) return -1;
                                              int k = answers_.front();
                                              answers_.erase(answers_.begin());
                                              return k;
                                            }});
  }
  // Keys read by disk-error prompts, no key ever waiting.
  void Answers(std::vector<int> answers) { KeyAt(-1, std::move(answers)); }

  // Goes through the same entry as a command line, with the program name as argument 0. The
  // strings behind argv need to live for the call alone.
  int Run(const std::string& in, const std::string& out) {
    const char* argv[] = {"flipset", in.c_str(), out.c_str()};
    return RunFlipset(3, argv);
  }
  // Run with its console output kept in *shown.
  int RunShowing(const std::string& in, const std::string& out, std::string* shown) {
    ::testing::internal::CaptureStdout();
    // Runs between the start and the end of the capture. Captures do not nest, so Run itself must
    // not start one.
    int rc = Run(in, out);
    *shown = ::testing::internal::GetCapturedStdout();
    return rc;
  }

  void Put(const std::string& name, const std::string& bytes) {
    site_.WriteFile("KVS/" + name, bytes);
  }
  std::string Get(const std::string& name) { return site_.ReadFile("KVS/" + name); }
  bool Has(const std::string& name) { return site_.Exists("KVS/" + name); }
  // Both spellings are looked for, since on a case-sensitive host file system they are two
  // different files.
  bool TempLeft() { return Has("LKSHAJDM.PCX") || Has("lkshajdm.pcx"); }
  // The result is dropped on purpose: removing a file that is not there is normal when a loop
  // clears the pages of an earlier case.
  void Remove(const std::string& name) { std::remove(site_.Host("KVS/" + name).c_str()); }
  void RemovePages(const std::string& base, int from, int to) {
    for (int n = from; n <= to; ++n) Remove(PageFileName("", "", base, n));
  }

  // Page files OUT.001, OUT.002, ... present, counting up to the first gap.
  int PageFilesMade(const std::string& base = "OUT") {
    int n = 0;
    while (Has(PageFileName("", "", base, n + 1))) ++n;
    return n;
  }
  Rows CfaxRows(const std::string& name, uint8_t* resolution = nullptr) {
    Rows rows;
    // A page that cannot be read is recorded as a failure here and the test goes on with the rows
    // it has.
    EXPECT_TRUE(ReadCfaxPage(name, &rows, resolution)) << name;
    return rows;
  }
  // Page k of a DCX file, cut out at its table offset into a PCX file.
  Rows DcxPageRows(const std::string& dcx, int k, pcxfhead* header = nullptr) {
    std::string file = Get(dcx);
    // Word 0 of the table is the magic, so page k, counted from 1, starts at word k and ends where
    // word k + 1 says.
    uint32_t start = DcxWord(file, static_cast<size_t>(k));
    uint32_t end = DcxWord(file, static_cast<size_t>(k) + 1);
    // A zero word ends the table, and the page before it runs to the end of the file.
    if (end == 0) end = static_cast<uint32_t>(file.size());
    // PAGE.PCX stays in the site after the call. Several tests take its size as the length of the
    // page cut out last, so the order of their calls matters.
    Put("PAGE.PCX", file.substr(start, end - start));
    Rows rows;
    EXPECT_TRUE(ReadPcxPage("PAGE.PCX", &rows, header));
    return rows;
  }
  int DcxPages(const std::string& dcx) { return DcxFilePages(Get(dcx)); }

  TempSite site_;
  // Looks at the keyboard since the last KeyAt.
  int polls_ = 0;
  // Keys still to be read; each read takes one from the front.
  std::vector<int> answers_;
};

// Three text pages of 10 lines each, with their source rows.
struct ThreePages {
  std::vector<Rows> rows = {TextRows(10, 1), TextRows(10, 2), TextRows(10, 3)};
  std::string Dcx() const {
    // The qualifier is needed: inside this struct a plain Dcx names the member function.
    return testfiles::Dcx({PcxPage(rows[0]), PcxPage(rows[1]), PcxPage(rows[2])});
  }
};

TEST_F(ConverterTest, EveryDcxPageBecomesAStandardPageFileWithItsPixels) {
  // Widths other than 1728 are cut to the leftmost 1728 pixels or padded
  // white; a blank page stays a blank page.
  const std::vector<std::pair<Rows, int>> pages = {
      {TextRows(60, 1), 1728},      {WhiteRows(10), 1728},          {RandomRows(5, 1728, 7), 1728},
      {TextRows(8, 2, 1000), 1000}, {RandomRows(8, 2000, 9), 2000}, {RandomRows(6, 1001, 11), 1001},
  };
  std::vector<std::string> pcx;
  for (const auto& [rows, width] : pages) {
    // The layout must carry the width the rows were made with. 1001 pixels are 125 bytes and one
    // bit, so that page tests a last byte that is only partly used.
    PcxLayout layout;
    layout.width = width;
    pcx.push_back(PcxPage(rows, layout));
  }
  Put("PAGES.DCX", Dcx(pcx));
  ASSERT_EQ(Run("PAGES.DCX", "OUT"), kFlipOk);
  ASSERT_EQ(PageFilesMade(), static_cast<int>(pages.size()));
  for (size_t k = 0; k < pages.size(); ++k) {
    // 99 is no value a page file is expected to hold, so a resolution that was not filled in fails
    // the check below.
    uint8_t resolution = 99;
    // AsFaxRows does the cutting and padding on the expected side, and page files count from 1
    // while k counts from 0.
    EXPECT_EQ(CfaxRows(PageFileName("", "", "OUT", static_cast<int>(k) + 1), &resolution),
              AsFaxRows(pages[k].first))
        << "page " << k + 1;
    EXPECT_EQ(resolution, kCfxStandard);
  }
  EXPECT_FALSE(TempLeft());
}

TEST_F(ConverterTest, APaletteWithWhiteFirstMakesBitZeroWhite) {
  // One-colour pages come so from netpbm: palette white, black; all bits 0.
  PcxLayout white_first;
  white_first.white_is_zero = true;
  const Rows text = TextRows(12, 4);
  // The third page has the usual palette again, so the reversed colours of the two pages before it
  // must not carry over.
  Put("PAGES.DCX",
      Dcx({PcxPage(WhiteRows(5), white_first), PcxPage(text, white_first), PcxPage(text)}));
  ASSERT_EQ(Run("PAGES.DCX", "OUT"), kFlipOk);
  EXPECT_EQ(CfaxRows("OUT.001"), WhiteRows(5));
  EXPECT_EQ(CfaxRows("OUT.002"), text);
  EXPECT_EQ(CfaxRows("OUT.003"), text);
}

TEST_F(ConverterTest, APageHoldsTheLinesItsHeaderCounts) {
  struct Case {
    const char* name;
    int header_lines;
    std::string trailer;  // bytes after the line data
    size_t lines;         // of the source rows, converted
  };
  // A 256-colour palette after the lines, as many writers append it.
  std::string palette =
      std::string(1, '\x0C') + std::string("\x00\x00\x00\xFF\xFF\xFF", 6) + std::string(762, '\0');
  // The palette built above has 1 + 6 + 762 = 769 bytes, a leading byte and 256 colours of three
  // bytes. Its black and white entry is given with a length because it starts with zero bytes.
  const Rows rows = TextRows(10, 3);
  const Case cases[] = {
      {"a palette after the lines", 10, palette, 10},
      {"more data than the header counts", 4, "", 4},
      {"fewer lines than the header counts", 30, "", 10},
      {"no count: the lines of the data", 0, "", 10},
      {"a count below zero: the lines of the data", -100, "", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PcxLayout layout;
    // The layout gets 0 for a negative count; the header is patched below instead.
    layout.header_lines = c.header_lines < 0 ? 0 : c.header_lines;
    std::string page = PcxPage(rows, layout);
    if (c.header_lines < 0) {  // winmaxy far below winminy
      pcxfhead h = DecodePcxHead(reinterpret_cast<const unsigned char*>(page.data()));
      // Only winmaxy is changed and the header is encoded back over the same bytes, so the line
      // data stays as PcxPage made it.
      h.winmaxy = static_cast<int16_t>(c.header_lines);
      EncodePcxHead(h, reinterpret_cast<unsigned char*>(page.data()));
    }
    Put("PAGES.DCX", Dcx({page + c.trailer}));
    ASSERT_EQ(Run("PAGES.DCX", "OUT"), kFlipOk);
    // A page gets the smaller of the header's count and the lines in the data: 4 of 10 when the
    // header says 4, and 10 without padding when it says 30. A count of zero or less leaves the
    // data to decide.
    EXPECT_EQ(CfaxRows("OUT.001"), Rows(rows.begin(), rows.begin() + static_cast<long>(c.lines)));
  }
}

TEST_F(ConverterTest, PagesOfKindsNoWriterMakesEndTheRunAndKeepTheFinishedOnes) {
  struct Case {
    const char* name;
    PcxLayout layout;
    int result;
  };
  // Sets the five fields that decide whether a page can be read; the others keep their defaults.
  auto layout = [](int pixbits, int planes, int width, int linelen, int encoding) {
    PcxLayout s;
    s.pixbits = pixbits;
    s.planes = planes;
    s.width = width;
    s.linelen = linelen;
    s.encoding = encoding;
    return s;
  };
  // The short-line cases lie just below what 1728 pixels need: 1728 bytes at 8 bits, 864 at 4 bits
  // and 432 at 2 bits, against 1726, 863 and 430. A page of one bit that is not run-length coded
  // gives kFlipOpenInput, while the same fault at 8 bits gives kFlipConversion.
  const Case cases[] = {
      {"8 bits in 2 planes", layout(8, 2, 1728, 1728, 1), kFlipConversion},
      {"8 bits in 4 planes", layout(8, 4, 1728, 1728, 1), kFlipConversion},
      {"4 bits in 3 planes", layout(4, 3, 1728, 864, 1), kFlipConversion},
      {"3 bits", layout(3, 1, 1728, 648, 1), kFlipConversion},
      {"16 bits", layout(16, 1, 1728, 3456, 1), kFlipConversion},
      {"8 bits in 3 planes, lines too short", layout(8, 3, 1728, 1726, 1), kFlipConversion},
      {"4 bits, lines too short", layout(4, 1, 1728, 863, 1), kFlipConversion},
      {"2 bits, lines too short", layout(2, 1, 1728, 430, 1), kFlipConversion},
      {"8 bits, not run-length coded", layout(8, 1, 1728, 1728, 0), kFlipConversion},
      {"8 bits, no pixels across", layout(8, 1, 0, 2, 1), kFlipConversion},
      {"no pixels across", layout(1, 1, 0, 2, 1), kFlipConversion},
      {"no planes", layout(1, 0, 1728, 216, 1), kFlipConversion},
      {"not run-length coded", layout(1, 1, 1728, 216, 0), kFlipOpenInput},
  };
  const Rows first = TextRows(10, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbortFlag = 0;
    RemovePages("OUT", 1, 3);
    // The refused page stands between two good ones: the first must be kept, and the third must
    // not be converted once the second has failed.
    Put("PAGES.DCX", Dcx({PcxPage(first), PcxPage(RandomRows(10, 1728, 3), c.layout),
                          PcxPage(TextRows(10, 6))}));
    EXPECT_EQ(Run("PAGES.DCX", "OUT"), c.result);
    EXPECT_EQ(PageFilesMade(), 1);
    EXPECT_EQ(CfaxRows("OUT.001"), first);
    EXPECT_FALSE(Has("OUT.002"));
    EXPECT_FALSE(TempLeft());
  }
}

// Grey and colour pages, in memory and through the temporary file: each
// pixel black below half its luminance. Every page holds the colours
// black, white, grey 127, grey 128, red, green, blue and yellow in turn (a
// 2-bit page the first four), so every line is 0xAA bytes.
TEST_F(ConverterTest, GreyAndColourPagesBecomeBlackBelowHalfTheirLuminance) {
  const std::vector<uint32_t>& colours = kHalfColours;
  // Palette pages hold these numbers, and the palette made from the same colours turns each back
  // into the colour at that place.
  const std::vector<uint32_t> indexes = {0, 1, 2, 3, 4, 5, 6, 7};
  const std::array<unsigned char, 48> header_palette = HeaderPalette(colours);
  // In order: three planes of direct colour, 8-bit indexes with a palette behind the data, 8-bit
  // grey, 4-bit indexes and 2-bit indexes.
  std::vector<ColourLayout> layouts(5);
  layouts[0].planes = 3;
  layouts[0].pattern = colours;
  layouts[1].pattern = indexes;
  layouts[1].tail = TailPalette(colours);
  // Black, white, 127 and 128 as plain grey levels give bits 1, 0, 1, 0, and the pattern repeated
  // fills a byte with 0xAA.
  layouts[2].pattern = {0, 255, 127, 128};  // no palette: grey levels
  layouts[3].pixbits = 4;
  layouts[3].pattern = indexes;
  layouts[3].palette = header_palette;
  layouts[4].pixbits = 2;
  layouts[4].pattern = {0, 1, 2, 3};
  layouts[4].palette = header_palette;
  std::vector<std::string> pcx;
  for (ColourLayout& l : layouts) {
    l.lines = 40;
    pcx.push_back(ColourPcx(l));
  }
  Put("PAGES.DCX", Dcx(pcx));
  // The eight colours alternate black and white: grey 127, red and blue fall below half, grey 128,
  // green and yellow do not. That makes 10101010 in each byte.
  const Rows expect(40, Row(kFaxLineBytes, 0xAA));
  for (bool via_temp : {false, true}) {
    SCOPED_TRACE(via_temp ? "through the temporary file" : "in memory");
    // With a limit of 1 byte no page fits in memory; 0 puts the normal limit back.
    SetPageMemoryLimitForTest(via_temp ? 1 : 0);
    RemovePages("OUT", 1, 5);
    ASSERT_EQ(Run("PAGES.DCX", "OUT"), kFlipOk);
    ASSERT_EQ(PageFilesMade(), 5);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(CfaxRows(PageFileName("", "", "OUT", k)), expect) << k;
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(ConverterTest, DamagedPageTablesEndTheRunAtTheDamagedPage) {
  struct Case {
    const char* name;
    std::function<void(std::string*)> damage;
    int pages_kept;
  };
  // The damage changes table words alone, so the pages that are kept can be compared with these
  // rows.
  const ThreePages src;
  const std::string good = src.Dcx();
  // The start of a page is also the end of the one before it. A wrong entry for page 3 therefore
  // makes page 2 fail, and one page is kept.
  const uint32_t p1 = DcxWord(good, 1), p2 = DcxWord(good, 2);
  const uint32_t size = static_cast<uint32_t>(good.size());
  // A fourth entry at exactly the file size leaves page 3 whole and makes an empty page 4, so
  // three pages stay. One byte further and page 3 itself ends past the file, so two stay.
  const Case cases[] = {
      {"page 1 starts inside the table", [](std::string* f) { SetDcxWord(f, 1, 8); }, 0},
      {"pages 1 and 2 swapped",
       [=](std::string* f) {
         SetDcxWord(f, 1, p2);
         SetDcxWord(f, 2, p1);
       },
       0},
      {"page 3 starts before page 2", [=](std::string* f) { SetDcxWord(f, 3, p2 - 1); }, 1},
      {"pages 2 and 3 start at one offset", [=](std::string* f) { SetDcxWord(f, 3, p2); }, 1},
      {"page 3 starts past the end", [=](std::string* f) { SetDcxWord(f, 3, size + 100); }, 1},
      {"a fourth page starts at the end", [=](std::string* f) { SetDcxWord(f, 4, size); }, 3},
      {"page 3 starts at 4 GiB - 1", [](std::string* f) { SetDcxWord(f, 3, 0xFFFFFFFFu); }, 1},
      {"a fourth page starts past the end", [=](std::string* f) { SetDcxWord(f, 4, size + 1); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemovePages("OUT", 1, 3);
    std::string file = good;
    c.damage(&file);
    Put("PAGES.DCX", file);
    EXPECT_EQ(Run("PAGES.DCX", "OUT"), kFlipConversion);
    EXPECT_EQ(PageFilesMade(), c.pages_kept);
    for (int k = 1; k <= c.pages_kept; ++k)
      EXPECT_EQ(CfaxRows(PageFileName("", "", "OUT", k)), src.rows[static_cast<size_t>(k) - 1]);
    // The damaged page must leave no file behind, not even one holding just a header.
    EXPECT_FALSE(Has(PageFileName("", "", "OUT", c.pages_kept + 1)));
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(ConverterTest, NineHundredNinetyNinePagesConvertAndOneMoreIsRefusedBeforeAnyPage) {
  // One line a page is enough here, since the number of pages is what counts.
  const std::string tiny = PcxPage(TextRows(1, 7));
  std::vector<std::string> pages(999, tiny);
  Put("MANY.DCX", Dcx(pages));
  ASSERT_EQ(Run("MANY.DCX", "OUT"), kFlipOk);
  EXPECT_EQ(PageFilesMade(), 999);
  EXPECT_EQ(CfaxRows("OUT.999"), TextRows(1, 7));

  // Back again: the set is read up to .999, a page numbered 1000 is left.
  Put("OUT.1000", Get("OUT.001"));
  // The output pages have standard resolution, so the way back doubles their lines; this is why
  // the last page is compared with Doubled rows.
  ASSERT_EQ(Run("OUT", "BACK.DCX"), kFlipOk);
  EXPECT_EQ(DcxPages("BACK.DCX"), 999);
  EXPECT_EQ(DcxPageRows("BACK.DCX", 999), Doubled(AsFaxRows(TextRows(1, 7))));

  pages.push_back(tiny);
  Put("TOOMANY.DCX", Dcx(pages));
  // The count is checked before the first page is written, so the run leaves no page of the new
  // set.
  EXPECT_EQ(Run("TOOMANY.DCX", "NEW"), kFlipConversion);
  EXPECT_EQ(PageFilesMade("NEW"), 0);
  EXPECT_FALSE(TempLeft());
}

TEST_F(ConverterTest, FilesThatAreNoDcxFilesAreRefusedAsInput) {
  struct Case {
    const char* name;
    // No value means that the file does not exist, which is a different case from an empty file.
    std::optional<std::string> bytes;
    int result;
  };
  std::string no_magic = ThreePages().Dcx();
  // One changed byte in the magic is enough to refuse a file whose pages are otherwise good.
  no_magic[0] = 0;
  const Case cases[] = {
      {"missing", std::nullopt, kFlipOpenInput},
      {"empty file", std::string(), kFlipOpenInput},
      {"three bytes of the magic", std::string("\xB1\x68\xDE", 3), kFlipOpenInput},
      {"wrong magic", no_magic, kFlipOpenInput},
      {"a PCX file", PcxPage(TextRows(4, 1)), kFlipOpenInput},
      {"an empty page table", Dcx({}), kFlipOk},
      {"the magic alone", std::string("\xB1\x68\xDE\x3A", 4), kFlipOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remove("IN.DCX");
    if (c.bytes) Put("IN.DCX", *c.bytes);
    // Lower case on purpose: the name has to find IN.DCX. A file with the magic and no pages is a
    // success that makes no files.
    EXPECT_EQ(Run("in.dcx", "out"), c.result);
    EXPECT_EQ(PageFilesMade(), 0);
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(ConverterTest, ATruncatedDcxNeverCrashesAndKeepsWhatItHolds) {
  const std::vector<Rows> rows = {TextRows(12, 8), RandomRows(6, 1728, 5)};
  const std::string full = Dcx({PcxPage(rows[0]), PcxPage(rows[1])});
  const size_t page2 = DcxWord(full, 2);
  // Cuts up to 12 bytes are tried one by one, then every 61st length, 12, 73, 134 and so on up to
  // 4099, and from there one by one again. The long stretch lies inside the page table, where the
  // outcome is the same.
  for (size_t len = 0; len <= full.size(); len += (len >= 12 && len < 4096) ? 61 : 1) {
    SCOPED_TRACE("length " + std::to_string(len));
    RemovePages("OUT", 1, 2);
    Put("CUT.DCX", full.substr(0, len));
    int rc = Run("CUT.DCX", "OUT");
    EXPECT_FALSE(TempLeft());
    if (len < 4) {
      EXPECT_EQ(rc, kFlipOpenInput);
    } else if (len < 8) {
      EXPECT_EQ(rc, kFlipOk);  // the table holds no whole entry: no pages
      EXPECT_EQ(PageFilesMade(), 0);
    } else if (len < page2) {
      EXPECT_EQ(rc, kFlipConversion);  // page 1 does not fit the file
      EXPECT_EQ(PageFilesMade(), 0);
    } else if (len == page2) {
      EXPECT_EQ(rc, kFlipConversion);  // page 2 starts at the end
      EXPECT_EQ(PageFilesMade(), 1);
      EXPECT_EQ(CfaxRows("OUT.001"), rows[0]);
    } else if (len < page2 + kPcxHeadSize) {
      EXPECT_EQ(rc, kFlipOpenInput);  // page 2 has no whole header
      EXPECT_EQ(PageFilesMade(), 1);
    } else {
      // The last page runs to the end of the file: it holds the lines its
      // data gives, the last one perhaps cut short.
      ASSERT_EQ(rc, kFlipOk);
      ASSERT_EQ(PageFilesMade(), 2);
      EXPECT_EQ(CfaxRows("OUT.001"), rows[0]);
      Rows got = CfaxRows("OUT.002");
      // The cut may fall between two lines or inside one, so the page may hold fewer rows than its
      // source.
      ASSERT_LE(got.size(), rows[1].size());
      // The last row is left out because its data may be cut. Writing y + 1 < size instead of y <
      // size - 1 also holds for an empty page, where the subtraction would wrap round.
      for (size_t y = 0; y + 1 < got.size(); ++y) EXPECT_EQ(got[y], rows[1][y]) << "row " << y;
      if (len == full.size()) {
        EXPECT_EQ(got, rows[1]);
      }
    }
  }
}

TEST_F(ConverterTest, AReadErrorWhileCopyingAPageEndsTheRunWithResult5) {
  struct Case {
    const char* name;
    int error;
    std::vector<int> answers;
    // EINVAL ends the run without a question, while EIO brings up the prompt. The fault strikes
    // once, so a retry reads the page and the run succeeds.
    int result;
    const char* shown;
  };
  const Case cases[] = {
      {"read error", EINVAL, {}, kFlipRead, ""},
      {"disk error, retry refused",
       EIO,
       {'x', 'n'},
       kFlipRead,
       "\r\nDisk Error on drive 'C', Retry [Y/N]: NO\r\n"},
      {"disk error, ESC",
       EIO,
       {dos::kKeyEscape},
       kFlipRead,
       "\r\nDisk Error on drive 'C', Retry [Y/N]: NO\r\n"},
      {"disk error, no key can come",
       EIO,
       {},
       kFlipRead,
       "\r\nDisk Error on drive 'C', Retry [Y/N]: NO\r\n"},
      {"disk error, retried",
       EIO,
       {'y'},
       kFlipOk,
       "\r\nDisk Error on drive 'C', Retry [Y/N]: YES\r\n"},
  };
  const ThreePages src;
  Put("PAGES.DCX", src.Dcx());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbortFlag = 0;
    RemovePages("OUT", 1, 3);
    // In the second case 'x' is neither an answer nor echoed; the prompt waits on for the 'n'.
    Answers(c.answers);
    dos::InjectFault(dos::FaultOp::kRead, c.error, 1, 1);  // the table is read first
    std::string shown;
    EXPECT_EQ(RunShowing("PAGES.DCX", "OUT", &shown), c.result);
    EXPECT_EQ(shown, c.shown);
    // The failing read is that of page 1, so a run that gives up has no finished page.
    EXPECT_EQ(PageFilesMade(), c.result == kFlipOk ? 3 : 0);
    EXPECT_FALSE(TempLeft());
    dos::ClearFaults();
  }
}

TEST_F(ConverterTest, DiskErrorsWhileAPageIsConvertedEndAsAbortOrWriteFailure) {
  struct Case {
    const char* name;
    bool via_temp;  // the page is larger than memory takes: it goes through the temporary file
    dos::FaultOp op;
    int error;
    // Calls of this kind that go through before the one that fails. Through the temporary file,
    // read 3 is the page's lines after table, copy and header, and write 2 is the page file's
    // lines after the temporary copy and the header.
    int skip;
    int result;
    // A page file stays after a write error but is removed when reading its source fails. If the
    // header itself could not be written the file exists without one.
    bool page_file_stays;
    bool header_stays;  // the page file holds its header at least
    bool long_page;     // its lines fill the write buffer before the page ends
  };
  // A page's I/O in order. In memory: the table read, the page read whole;
  // the page file's header written, then its lines and end mark at once.
  // Through the temporary file: the table read, the page copied with one
  // read and one write, its header read, its lines read; the page file's
  // header written, its lines written in blocks, the last at its close.
  const Case cases[] = {
      {"header, disk full", false, dos::FaultOp::kWrite, ENOSPC, 0, kFlipOpenOutput, true, false,
       false},
      {"lines, retry refused", false, dos::FaultOp::kWrite, EIO, 1, kFlipWrite, true, true, false},
      {"lines, disk full", false, dos::FaultOp::kWrite, ENOSPC, 1, kFlipWrite, true, true, false},
      {"long page's lines, disk full", false, dos::FaultOp::kWrite, ENOSPC, 1, kFlipWrite, true,
       true, true},
      {"via temp: reading the page, retry refused", true, dos::FaultOp::kRead, EIO, 3,
       kFlipInterrupted, false, false, false},
      {"via temp: writing the page file, retry refused", true, dos::FaultOp::kWrite, EIO, 2,
       kFlipWrite, true, true, false},
      {"via temp: writing a long page file, retry refused", true, dos::FaultOp::kWrite, EIO, 2,
       kFlipWrite, true, true, true},
      {"via temp: writing the page file, disk full", true, dos::FaultOp::kWrite, ENOSPC, 2,
       kFlipWrite, true, true, false},
      {"via temp: writing a long page file, disk full", true, dos::FaultOp::kWrite, ENOSPC, 2,
       kFlipWrite, true, true, true},
      {"via temp: writing the temporary file, disk full", true, dos::FaultOp::kWrite, ENOSPC, 0,
       kFlipWrite, false, false, false},
  };
  const std::string short_page = Dcx({PcxPage(TextRows(20, 9))});
  const std::string long_page = Dcx({PcxPage(RandomRows(400, 1728, 9))});
  // The page must be larger than the I/O buffer and smaller than the copy buffer; otherwise its
  // copy would take several reads and writes and the skip counts above would hit other calls.
  ASSERT_GT(long_page.size(), static_cast<size_t>(kIoBufferSize));
  ASSERT_LT(long_page.size(), kCopyBufferSize);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPageMemoryLimitForTest(c.via_temp ? 1 : 0);
    Put("PAGES.DCX", c.long_page ? long_page : short_page);
    AbortFlag = 0;
    Remove("OUT.001");
    // One refusal is ready for the prompt. The disk-full cases ask nothing and leave it unread.
    Answers({'n'});
    dos::InjectFault(c.op, c.error, 1, c.skip);
    std::string shown;
    EXPECT_EQ(RunShowing("PAGES.DCX", "OUT", &shown), c.result);
    EXPECT_EQ(Has("OUT.001"), c.page_file_stays);
    if (c.header_stays) {
      // What reached the file stays: the header at least.
      EXPECT_GE(Get("OUT.001").size(), kCfxHeadSize);
      EXPECT_EQ(Get("OUT.001").substr(0, 4), std::string("\x80\x01\x40\x02", 4));
    }
    // The question appears exactly when the error is EIO.
    EXPECT_EQ(shown.find("Retry [Y/N]: NO") != std::string::npos, c.error == EIO);
    EXPECT_FALSE(TempLeft());
    dos::ClearFaults();
  }
  SetPageMemoryLimitForTest(0);
}

TEST_F(ConverterTest, TheAbortKeyEndsTheRunOrLetsItGoOn) {
  struct Case {
    const char* name;
    int key;
    // Pages finished before the key count as kept; the one being converted is removed on ESC.
    int result;
    int pages;
    const char* shown;
  };
  // The keyboard is asked at lines 1, 65, 129, ...: the key is seen at the
  // third look, page 2's 29th line.
  const Case cases[] = {
      {"ESC", dos::kKeyEscape, kFlipInterrupted, 1,
       "\r\nUser Interruption!  <ESC> to Abort, any key to continue. \r\n"},
      {"another key", 'x', kFlipOk, 3,
       "\r\nUser Interruption!  <ESC> to Abort, any key to continue. \r\nConversion "
       "Continues......"},
      {"no key can come", -1, kFlipOk, 3,
       "\r\nUser Interruption!  <ESC> to Abort, any key to continue. \r\nConversion "
       "Continues......"},
  };
  const std::vector<Rows> pages = {TextRows(100, 1), TextRows(100, 2), TextRows(100, 3)};
  Put("PAGES.DCX", Dcx({PcxPage(pages[0]), PcxPage(pages[1]), PcxPage(pages[2])}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbortFlag = 0;
    RemovePages("OUT", 1, 3);
    // The third look finds a key, and the prompt then reads c.key. A result of -1, no key to be
    // had, lets the run go on like any key but ESC.
    KeyAt(3, {c.key});
    std::string shown;
    EXPECT_EQ(RunShowing("PAGES.DCX", "OUT", &shown), c.result);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(PageFilesMade(), c.pages);
    for (int k = 1; k <= c.pages; ++k)
      EXPECT_EQ(CfaxRows(PageFileName("", "", "OUT", k)), pages[static_cast<size_t>(k) - 1]);
    // After ESC this is the half-made page 2, and after a full run a page 4 that was not in the
    // input.
    EXPECT_FALSE(Has(PageFileName("", "", "OUT", c.pages + 1)));
    EXPECT_FALSE(TempLeft());
  }
}

// A stop signal that comes at the third look at the keyboard (page 2's
// 29th line), in memory and through the temporary file: DCX to CFAX keeps
// page 1 and removes page 2; CFAX to DCX leaves no DCX. Both end with 15.
TEST_F(ConverterTest, StopSignalsEndEitherDirectionWith15AndLeaveNothingHalfMade) {
  const std::vector<Rows> pages = {TextRows(100, 1), TextRows(100, 2), TextRows(100, 3)};
  Put("PAGES.DCX", Dcx({PcxPage(pages[0]), PcxPage(pages[1]), PcxPage(pages[2])}));
  for (int n = 1; n <= 3; ++n)
    Put(PageFileName("", "", "IN", n), CfaxPage(pages[static_cast<size_t>(n) - 1], kCfxFine));
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (bool via_temp : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (via_temp ? ", through the temporary file" : ""));
      SetPageMemoryLimitForTest(via_temp ? 1 : 0);
      AbortFlag = 0;
      RemovePages("OUT", 1, 3);
      // Counted by reference, so setting it to 0 before the second run moves the signal back to
      // that run's third look.
      int looks = 0;
      dos::SetKeySourceForTest(dos::KeySource{[&] {
                                                // raise returns after the handler has run in this
                                                // thread, so the signal is known to have arrived
                                                // before the look ends. No key is reported, hence no
                                                // prompt and no output.
                                                if (++looks == 3) raise(sig);
                                                return false;
                                              },
                                              [] { return -1; }});
      std::string shown;
      EXPECT_EQ(RunShowing("PAGES.DCX", "OUT", &shown), kFlipInterrupted);
      EXPECT_EQ(shown, "");
      EXPECT_EQ(PageFilesMade(), 1);
      EXPECT_EQ(CfaxRows("OUT.001"), pages[0]);
      EXPECT_FALSE(Has("OUT.002"));
      EXPECT_FALSE(Has("OUT.003"));
      EXPECT_FALSE(TempLeft());

      // The first run ended by an abort, so the flag must be cleared or the second direction would
      // not start afresh.
      AbortFlag = 0;
      looks = 0;
      EXPECT_EQ(Run("IN", "OUT.DCX"), kFlipInterrupted);
      EXPECT_FALSE(Has("OUT.DCX"));
      EXPECT_FALSE(TempLeft());
      // The signal's own action is back once the run is over.
      struct sigaction now = {};
      // A null new action only asks for the current one. The handlers have to be gone so that a
      // later signal ends the process in the normal way.
      ASSERT_EQ(sigaction(sig, nullptr, &now), 0);
      EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
  }
}

// A stop signal while the prompt waits for a key answers as ESC.
TEST_F(ConverterTest, AStopSignalDuringThePromptAbortsAsEsc) {
  Put("PAGES.DCX", ThreePages().Dcx());
  // Sends the signal once, whatever the number of reads.
  bool sent = false;
  dos::SetKeySourceForTest(dos::KeySource{[] { return true; },
                                          [&] {
                                            if (!sent) raise(SIGTERM);
                                            sent = true;
                                            return -1;
                                          }});
  std::string shown;
  EXPECT_EQ(RunShowing("PAGES.DCX", "OUT", &shown), kFlipInterrupted);
  EXPECT_EQ(shown, std::string("\r\n") + kPrompt + "\r\n");
  EXPECT_EQ(PageFilesMade(), 0);
  EXPECT_FALSE(TempLeft());
}

TEST_F(ConverterTest, ASetStartsAtPageZeroWhenThereIsOne) {
  struct Case {
    const char* name;
    std::vector<int> numbers;  // page files present
    int result;
    // The seed 20 + n ties a page's rows to its number, so the comparison shows which file became
    // which DCX page.
    std::vector<int> pages;  // numbers that became the DCX pages, in order
  };
  const Case cases[] = {
      {".000 and .001", {0, 1, 2}, kFlipOk, {0, 1, 2}},
      {".001 on", {1, 2}, kFlipOk, {1, 2}},
      {"a gap ends the set", {1, 2, 4}, kFlipOk, {1, 2}},
      {".002 alone", {2}, kFlipOpenInput, {}},
      {"none", {}, kFlipOpenInput, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears numbers 0 to 4, the range used by the cases, so that no page of the case before joins
    // the set.
    RemovePages("IN", 0, 4);
    Remove("OUT.DCX");
    for (int n : c.numbers)
      Put(PageFileName("", "", "IN", n), CfaxPage(TextRows(4, 20 + n), kCfxFine));
    EXPECT_EQ(Run("IN", "OUT.DCX"), c.result);
    if (c.result != kFlipOk) {
      // Without .000 or .001 there is no set, and the refusal comes without leaving an output
      // file.
      EXPECT_FALSE(Has("OUT.DCX"));
      continue;
    }
    ASSERT_EQ(DcxPages("OUT.DCX"), static_cast<int>(c.pages.size()));
    for (size_t k = 0; k < c.pages.size(); ++k)
      EXPECT_EQ(DcxPageRows("OUT.DCX", static_cast<int>(k) + 1), TextRows(4, 20 + c.pages[k]));
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(ConverterTest, APageSetBecomesADcxWithPagesOneAfterTheOther) {
  // Standard pages come out with every line twice, fine pages as they are.
  const std::vector<std::pair<Rows, uint8_t>> set = {{TextRows(30, 1), kCfxStandard},
                                                     {RandomRows(7, 1728, 2), kCfxFine},
                                                     {WhiteRows(9), kCfxStandard}};
  for (size_t k = 0; k < set.size(); ++k)
    Put(PageFileName("", "", "IN", static_cast<int>(k) + 1), CfaxPage(set[k].first, set[k].second));
  ASSERT_EQ(Run("IN", "OUT.DCX"), kFlipOk);
  const std::string dcx = Get("OUT.DCX");
  ASSERT_EQ(DcxWord(dcx, 0), kDcxMagic);
  // The first page starts right behind the table, which has a fixed size however few pages there
  // are.
  uint32_t offset = kDcxHeadSize;
  for (size_t k = 0; k < set.size(); ++k) {
    SCOPED_TRACE("page " + std::to_string(k + 1));
    EXPECT_EQ(DcxWord(dcx, k + 1), offset);
    pcxfhead head;
    // Doubling evens out the resolutions, so both kinds of page carry the same vertres of 196. The
    // 30 lines of page 1 become 60 and its winmaxy is 59.
    const Rows want = set[k].second == kCfxStandard ? Doubled(set[k].first) : set[k].first;
    EXPECT_EQ(DcxPageRows("OUT.DCX", static_cast<int>(k) + 1, &head), want);
    EXPECT_EQ(head.winminx, 0);
    EXPECT_EQ(head.winmaxx, 1727);
    EXPECT_EQ(head.winmaxy, static_cast<int>(want.size()) - 1);
    EXPECT_EQ(head.horires, 204);
    EXPECT_EQ(head.vertres, 196);
    EXPECT_EQ(head.linelen, 216);
    EXPECT_EQ(head.pixbits, 1);
    EXPECT_EQ(head.planes, 1);
    // PAGE.PCX is what DcxPageRows cut out for this page just above, so its size leads to the
    // start of the next one.
    offset += static_cast<uint32_t>(Get("PAGE.PCX").size());
  }
  // A zero word must follow the last entry, and the file must end with the last page, with no
  // bytes left over.
  EXPECT_EQ(DcxWord(dcx, set.size() + 1), 0u);
  EXPECT_EQ(dcx.size(), offset);
  EXPECT_FALSE(TempLeft());
}

TEST_F(ConverterTest, APageThatCannotBeConvertedEndsTheSetWithoutAnError) {
  struct Case {
    const char* name;
    std::string page2;
  };
  std::string wrong_id = CfaxPage(TextRows(3, 2), kCfxFine);
  // Changes the first id byte; the rest of the page is good.
  wrong_id[0] = 0;
  const Case cases[] = {
      {"no page-file id", wrong_id},
      {"a short header", CfaxPage(TextRows(3, 2), kCfxFine).substr(0, 60)},
      {"an empty file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("IN.001", CfaxPage(TextRows(3, 1), kCfxFine));
    Put("IN.002", c.page2);
    Put("IN.003", CfaxPage(TextRows(3, 3), kCfxFine));
    // The set ends at page 2 with a success, and the good page 3 is not taken. In the other
    // direction a damaged page makes the run fail.
    EXPECT_EQ(Run("IN", "OUT.DCX"), kFlipOk);
    EXPECT_EQ(DcxPages("OUT.DCX"), 1);
    EXPECT_EQ(DcxPageRows("OUT.DCX", 1), TextRows(3, 1));
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(ConverterTest, DamagedPageFilesConvertAsFarAsTheirCodesGo) {
  struct Case {
    const char* name;
    std::string data;  // after the header
    Rows rows;         // as a fine page holds them
  };
  Row first_black(kFaxLineBytes, 0);
  first_black[0] = 0x80;
  const Row white(kFaxLineBytes, 0);
  // 25 whole lines of one black pixel, then a 26th whose codes stop after two of three bytes. The
  // cut line is dropped and not filled up with white.
  std::string cut_in_line_26 = "\x69";
  for (int k = 0; k < 25; ++k) cut_in_line_26 += "\xBF\x5A\x3A\x69";
  cut_in_line_26 += "\xBF\x5A";
  const Case cases[] = {
      // BF 5A 3A: one black pixel; 0x00 ends a line's codes, the rest white.
      {"0x00 in a line",
       std::string("\x69\xBF\x00\x01\x5B\x69\x69\x69\x69\x69\x69", 11),
       {first_black}},
      {"no end mark", std::string("\x69\xBF\x5A\x3A\x69\x7F", 6), {first_black, white}},
      {"make-up code past the line end",
       std::string("\x69\x7E\x7E\x01\x69\x69\x69\x69\x69\x69", 10),
       {white}},
      {"last line cut before its closing 0x69", cut_in_line_26, Rows(25, first_black)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes the 100 header bytes of an empty page and puts the damaged data behind them. The data
    // strings with a zero byte need their explicit length.
    std::string page = CfaxPage({}, kCfxFine).substr(0, kCfxHeadSize) + c.data;
    Put("IN.001", page);
    EXPECT_EQ(Run("IN", "OUT.DCX"), kFlipOk);
    ASSERT_EQ(DcxPages("OUT.DCX"), 1);
    EXPECT_EQ(DcxPageRows("OUT.DCX", 1), c.rows);
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(ConverterTest, TheAbortKeyDuringCfaxToDcxKeepsThePagesFinished) {
  struct Case {
    const char* name;
    int key;
    int pages;
  };
  // The key is seen at the third look at the keyboard: page 2, line 29.
  const Case cases[] = {{"ESC", dos::kKeyEscape, 1}, {"another key", 'x', 3}};
  for (int n = 1; n <= 3; ++n)
    Put(PageFileName("", "", "IN", n), CfaxPage(TextRows(100, n), kCfxFine));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbortFlag = 0;
    KeyAt(3, {c.key});
    std::string shown;
    // ESC still gives kFlipOk in this direction and leaves a valid DCX with the finished page,
    // whereas DCX to CFAX answers the same key with kFlipInterrupted.
    EXPECT_EQ(RunShowing("IN", "OUT.DCX", &shown), kFlipOk);
    EXPECT_NE(shown.find(kPrompt), std::string::npos);
    ASSERT_EQ(DcxPages("OUT.DCX"), c.pages);
    // The last turn leaves page c.pages in PAGE.PCX, and the size check below relies on that.
    for (int k = 1; k <= c.pages; ++k) EXPECT_EQ(DcxPageRows("OUT.DCX", k), TextRows(100, k));
    // The table names whole pages only: the last one runs to the end.
    EXPECT_EQ(Get("OUT.DCX").size(),
              DcxWord(Get("OUT.DCX"), static_cast<size_t>(c.pages)) + Get("PAGE.PCX").size());
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(ConverterTest, FailuresToWriteTheDcxGiveResult6AndThoseOfThePageEndTheSet) {
  struct Case {
    const char* name;
    bool via_temp;  // the pages go through the temporary file
    // In memory the writes are 0 for the placeholder, 1 and 2 for the pages and 3 for the final
    // table. Through the temporary file 1 to 3 prepare page 1 and 4 appends it, 5 to 7 prepare
    // page 2 and 8 appends it, and 9 is the final table.
    int skip;       // writes before the one that fails
    // A failure on the temporary file only ends the set, with kFlipOk; a failure on the DCX itself
    // gives kFlipWrite.
    int result;
    int pages;  // in the DCX, when its table was written
  };
  // Writes in order. In memory: the placeholder table; each page appended
  // whole; the final table. Through the temporary file: the placeholder
  // table; page 1's temporary PCX header, its lines at its close and its
  // header again; page 1 appended; the same for page 2; the final table.
  const Case cases[] = {
      {"the placeholder table", false, 0, kFlipWrite, -1},
      {"page 1 appended", false, 1, kFlipWrite, 0},
      {"page 2 appended", false, 2, kFlipWrite, 1},
      {"the final table", false, 3, kFlipWrite, -1},
      {"via temp: the placeholder table", true, 0, kFlipWrite, -1},
      {"via temp: page 1's temporary header", true, 1, kFlipOk, 0},
      {"via temp: page 2's temporary lines", true, 6, kFlipOk, 1},
      {"via temp: page 1 appended", true, 4, kFlipWrite, 0},
      {"via temp: page 2 appended", true, 8, kFlipWrite, 1},
      {"via temp: the final table", true, 9, kFlipWrite, -1},
  };
  for (int n = 1; n <= 2; ++n)
    Put(PageFileName("", "", "IN", n), CfaxPage(TextRows(4, n), kCfxFine));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPageMemoryLimitForTest(c.via_temp ? 1 : 0);
    AbortFlag = 0;
    dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, 1, c.skip);
    EXPECT_EQ(Run("IN", "OUT.DCX"), c.result);
    // With -1 the table was not completed, so the contents of the file are not looked at.
    if (c.pages >= 0) {
      const std::string dcx = Get("OUT.DCX");
      EXPECT_EQ(DcxWord(dcx, 0), kDcxMagic);
      ASSERT_EQ(DcxPages("OUT.DCX"), c.pages);
      for (int k = 1; k <= c.pages; ++k) EXPECT_EQ(DcxPageRows("OUT.DCX", k), TextRows(4, k));
      // Nothing of a page that failed is left: the last page named runs to
      // the end of the file.
      if (c.pages > 0) {
        // Takes everything from the start of the last page to the end of the file. Remains of the
        // failed page would make this longer than the page cut out by the table, which the size
        // check below compares.
        Put("LAST.PCX", dcx.substr(DcxWord(dcx, static_cast<size_t>(c.pages))));
        Rows last;
        ASSERT_TRUE(ReadPcxPage("LAST.PCX", &last));
        EXPECT_EQ(last, TextRows(4, c.pages));
        EXPECT_EQ(dcx.size(), DcxWord(dcx, static_cast<size_t>(c.pages)) + Get("PAGE.PCX").size());
      }
    }
    EXPECT_FALSE(TempLeft());
    dos::ClearFaults();
  }
  SetPageMemoryLimitForTest(0);
}

// Pages of every kind the readers take, each different from the others.
std::vector<std::string> MixedPages() {
  PcxLayout narrow;
  narrow.width = 800;
  PcxLayout wide;
  wide.width = 2000;
  PcxLayout planes;
  planes.planes = 3;
  PcxLayout zero_white;
  zero_white.white_is_zero = true;
  PcxLayout no_count;
  no_count.header_lines = 0;
  // Other tests name pages by position: page 2 is the random one of 90 rows and page 10 the text
  // of 300 lines. The ninth page has no lines. Moving an entry means changing those tests.
  return {PcxPage(TextRows(60, 1)),
          PcxPage(RandomRows(90, 1728, 2)),
          PcxPage(WhiteRows(40)),
          PcxPage(TextRows(30, 4, 800), narrow),
          PcxPage(RandomRows(25, 2000, 5), wide),
          PcxPage(TextRows(20, 6), planes),
          PcxPage(TextRows(35, 7), zero_white),
          PcxPage(TextRows(45, 8), no_count),
          PcxPage({}),
          PcxPage(TextRows(300, 10)),
          PcxPage(RandomRows(70, 1728, 11)),
          PcxPage(TextRows(15, 12))};
}

TEST_F(ConverterTest, WorkerThreadsAndTheTemporaryFileGiveTheSameFilesAsOneThread) {
  struct Way {
    const char* name;
    // 0 means that no worker threads are used.
    int threads;
    size_t memory_limit;  // 1: every page goes through the temporary file
  };
  const Way ways[] = {{"one thread", 0, 0},
                      {"two threads", 2, 0},
                      {"seven threads", 7, 0},
                      {"via the temporary file", 3, 1}};
  const std::vector<std::string> pages = MixedPages();
  Put("PAGES.DCX", Dcx(pages));
  // The files of the first way are kept and the other ways are compared with them byte by byte, in
  // both directions.
  std::vector<std::string> first_pages;
  std::string first_dcx;
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    SetWorkerThreadsForTest(w.threads);
    SetPageMemoryLimitForTest(w.memory_limit);
    // Old pages have to go first, or a way that wrote nothing would pass with the files of the way
    // before.
    RemovePages("OUT", 1, 13);
    ASSERT_EQ(Run("PAGES.DCX", "OUT"), kFlipOk);
    ASSERT_EQ(PageFilesMade(), static_cast<int>(pages.size()));
    std::vector<std::string> made;
    for (int k = 1; k <= static_cast<int>(pages.size()); ++k)
      made.push_back(Get(PageFileName("", "", "OUT", k)));
    ASSERT_EQ(Run("OUT", "BACK.DCX"), kFlipOk);
    ASSERT_EQ(DcxPages("BACK.DCX"), static_cast<int>(pages.size()));
    if (first_pages.empty()) {
      first_pages = made;
      first_dcx = Get("BACK.DCX");
      // Compares one page with its source rows. Without it the ways could agree on the same wrong
      // result.
      EXPECT_EQ(CfaxRows("OUT.010"), TextRows(300, 10));
    } else {
      for (size_t k = 0; k < made.size(); ++k)
        EXPECT_EQ(made[k], first_pages[k]) << "page " << k + 1;
      EXPECT_EQ(Get("BACK.DCX"), first_dcx);
    }
    EXPECT_FALSE(TempLeft());
  }
}

TEST_F(ConverterTest, ADamagedPageAmongManyStopsThereWhateverTheThreadsDid) {
  std::vector<std::string> pages = MixedPages();
  std::string dcx = Dcx(pages);
  // Page 7 starts before page 6: page 6 is damaged.
  SetDcxWord(&dcx, 7, DcxWord(dcx, 6) - 10);
  // Page 6 now ends 10 bytes before it starts, so pages 1 to 5 are the last good ones.
  Put("PAGES.DCX", dcx);
  for (int threads : {0, 5}) {
    SCOPED_TRACE(threads);
    SetWorkerThreadsForTest(threads);
    RemovePages("OUT", 1, 13);
    // A page file of an earlier run past the damaged page is left as it was.
    Put("OUT.009", "earlier");
    EXPECT_EQ(Run("PAGES.DCX", "OUT"), kFlipConversion);
    // Counting stops at the missing OUT.006, so the old OUT.009 does not raise the number.
    EXPECT_EQ(PageFilesMade(), 5);
    EXPECT_EQ(CfaxRows("OUT.002"), RandomRows(90, 1728, 2));
    EXPECT_FALSE(Has("OUT.007"));
    // Page 9 of the input is good and a thread may already have worked on it, but its result must
    // not reach the file once page 6 has failed.
    EXPECT_EQ(Get("OUT.009"), "earlier");
  }
}

TEST_F(ConverterTest, ADiskErrorReadingAheadLetsThePagesBeforeItFinish) {
  // Reads in order: the table, then each page whole; page 3's read fails
  // and its retry is refused while pages 1 and 2 may still be converting.
  Put("PAGES.DCX", Dcx(MixedPages()));
  for (int threads : {0, 4}) {
    SCOPED_TRACE(threads);
    SetWorkerThreadsForTest(threads);
    AbortFlag = 0;
    RemovePages("OUT", 1, 13);
    Answers({'n'});
    // Skips the table and pages 1 and 2, so the read of page 3 fails.
    dos::InjectFault(dos::FaultOp::kRead, EIO, 1, 3);
    std::string shown;
    EXPECT_EQ(RunShowing("PAGES.DCX", "OUT", &shown), kFlipRead);
    EXPECT_EQ(shown, "\r\nDisk Error on drive 'C', Retry [Y/N]: NO\r\n");
    // The refused retry sets the abort flag while earlier pages may still be in work, and they
    // must be finished all the same.
    EXPECT_EQ(PageFilesMade(), 2);
    EXPECT_EQ(CfaxRows("OUT.002"), RandomRows(90, 1728, 2));
    EXPECT_EQ(AbortFlag, 1);
    dos::ClearFaults();
  }
}

TEST_F(ConverterTest, ArgumentsChooseTheDirectionByTheirExtensions) {
  struct Case {
    const char* in;
    const char* out;
    // One side must end in .DCX in either case and the other must have no extension; a lone dot at
    // the end counts as none.
    Direction direction;
  };
  const Case cases[] = {
      {"PAGES.DCX", "OUT", Direction::kDcxToCfax},
      {"pages.dcx", "out.", Direction::kDcxToCfax},
      {"C:\\FAX\\pages.Dcx", "..\\out", Direction::kDcxToCfax},
      {"in", "out.dcx", Direction::kCfaxToDcx},
      {"INCOMING\\12.", "INCOMING\\12.DCX", Direction::kCfaxToDcx},
      {"C:\\A.B\\IN", "OUT.DCX", Direction::kCfaxToDcx},
      {"pages.dcx", "out.xyz", Direction::kNone},
      {"in", "out", Direction::kNone},
      {"a.dcx", "b.dcx", Direction::kNone},
      {"in.001", "out.dcx", Direction::kNone},
      {"pages.dcxx", "out", Direction::kNone},
      {"pages.dcx", "\\CFAX\\TMP~FILE.$$$", Direction::kNone},
  };
  for (const Case& c : cases) {
    // Leaves the parts of both names in shared state, which ChooseDirection reads, so the two
    // calls belong together in this order.
    SplitArguments(c.in, c.out);
    EXPECT_EQ(ChooseDirection(), c.direction) << c.in << " " << c.out;
  }
}

TEST_F(ConverterTest, ResultCodesMapToTheirExitCodesAndMessages) {
  struct Case {
    // The code is also the index into ErrTbl, so an entry put in the middle would shift the
    // messages behind it. Codes 3 and 4 share the exit code 120 and differ in their message alone.
    int code;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, ""},
      {1, 100, ""},
      {2, 110, "Not enough memory"},
      {3, 120, "Unable to open input file"},
      {4, 120, "Unable to open output file"},
      {5, 130, "Unable to read file"},
      {6, 140, "Unable to write file"},
      {7, 150, ""},
      {8, 160, "Invalid option"},
      {9, 165, "Font file not found"},
      {10, 170, "FAX directory not found"},
      {11, 180, "Disk space not enough"},
      {12, 190, "Resident code not found"},
      {13, 200, "Too big an image line."},
      {14, 210, "Error during conversion."},
      {15, 220, "Program interrupted by user."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExitCode(c.code), c.exit_code) << c.code;
    EXPECT_STREQ(ErrTbl[static_cast<size_t>(c.code)].message, c.message) << c.code;
    std::string shown;
    ::testing::internal::CaptureStdout();
    // errexit returns the exit code and does not end the process. The line break is printed even
    // when the message is empty.
    EXPECT_EQ(errexit(c.code), c.exit_code) << c.code;
    shown = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, std::string("\r\n") + c.message) << c.code;
  }
}

TEST_F(ConverterTest, TheDiskErrorPromptAsksUntilYesNoOrEsc) {
  struct Case {
    const char* name;
    // The cases show the low byte as the drive, 0 for A and 3 for D. 0x0100 is still drive A, and
    // 0x8000 turns the text into that of a device.
    uint16_t device_word;
    // With the flag already 1 the handler fails the call at once: nothing is printed and the
    // waiting 'y' is not used.
    unsigned char abort_before;
    std::vector<int> keys;
    dos::CritAction action;
    const char* shown;
    // Yes leaves the flag at 0. No, ESC and a keyboard that gives nothing set it to 1, which then
    // ends the run.
    unsigned char abort_after;
  };
  const Case cases[] = {
      {"drive C:, yes",
       0x0002,
       0,
       {'Y'},
       dos::CritAction::kRetry,
       "\r\nDisk Error on drive 'C', Retry [Y/N]: YES\r\n",
       0},
      {"drive A:, writing, other keys then no",
       0x0100,
       0,
       {'q', '\r', 'n'},
       dos::CritAction::kFail,
       "\r\nDisk Error on drive 'A', Retry [Y/N]: NO\r\n",
       1},
      {"not a disk, ESC",
       0x8000,
       0,
       {dos::kKeyEscape},
       dos::CritAction::kFail,
       "\r\nDevice error, Retry [Y/N]: NO\r\n",
       1},
      {"no key can come",
       0x0003,
       0,
       {},
       dos::CritAction::kFail,
       "\r\nDisk Error on drive 'D', Retry [Y/N]: NO\r\n",
       1},
      {"after an abort: no question", 0x0002, 1, {'y'}, dos::CritAction::kFail, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AbortFlag = c.abort_before;
    Answers(c.keys);
    dos::CritError error;
    error.device_word = c.device_word;
    ::testing::internal::CaptureStdout();
    // Called directly, without a failing file call, so the returned action can be checked on its
    // own.
    EXPECT_EQ(CritErrHandler(error), c.action);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.shown);
    EXPECT_EQ(AbortFlag, c.abort_after);
  }
}

TEST_F(ConverterTest, PrintmsgWritesTheTextOnANewLine) {
  ::testing::internal::CaptureStdout();
  // The result counts the text without the line break before it: "page 3 of IN" has 12 characters,
  // and an empty text gives 0 although its line break is printed.
  EXPECT_EQ(printmsg("page %d of %s", 3, "IN"), 12);
  EXPECT_EQ(printmsg("%s", ""), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\r\npage 3 of IN\r\n");
}

}  // namespace
}  // namespace flipset
