// The cover page's page-file edits, its file names and its sender name.
#include "cfax/cover_page.h"

#include <gtest/gtest.h>

#include "lib/console.h"
#include "lib/setup_store.h"
#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::cfax::APPENDFAX;
using faxgate::cfax::CoverFiles;
using faxgate::cfax::FixPageLength;
using faxgate::cfax::FromName;
using faxgate::testing::CfaxSite;
using faxgate::testing::Lines;
using faxgate::testing::PageBytes;
using faxgate::testing::ReadPage;

// One page to fit and how it must read back afterwards. The expectations are what ReadPage
// reports, so for a short page they include the effect of old end marks turned into white lines.
struct FitCase {
  const char* what;
  std::string lines;
  unsigned char resolution;
  int read_lines;  // after fitting to 11 inches
  // Only 'b' lines count here; 'w' and 'W' lines add to the length alone. In "long with white
  // lines" the first 1078 of 1200 lines stay: 1000 white and 78 black.
  int black;
};

// At resolution 0 a page has 98 lines to the inch, so 11 inches are 1078 lines; at resolution 2 it
// has 196, so 2156. Lines are added or cut at the bottom, which is why a short page keeps all its
// black lines.
TEST(FixPageLengthTest, PadsOrCutsToElevenInches) {
  const FitCase cases[] = {
      // Each end-mark byte turned white counts twice, so a short page reads
      // 5 lines fewer than the count.
      {"short, ends with a coded line", Lines(300, 'b'), 0, 1078 - 5, 300},
      {"short, ends with white lines", Lines(290, 'b') + Lines(10, 'W'), 0, 1078 - 5, 290},
      {"only white lines", Lines(20, 'W'), 0, 1078 - 5, 0},
      {"fine, short", Lines(100, 'w') + Lines(50, 'b'), 2, 2156 - 5, 50},
      {"exact length", Lines(1078, 'b'), 0, 1078, 1078},
      {"standard, long", Lines(1500, 'b'), 0, 1078, 1078},
      {"fine, long", Lines(2200, 'b'), 2, 2156, 2156},
      {"long with white lines", Lines(1000, 'W') + Lines(200, 'b'), 0, 1078, 78},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    CfaxSite site;
    site.site().WriteFile("KVS/PAGE.001", PageBytes(c.lines, c.resolution));
    ASSERT_EQ(FixPageLength("PAGE.001", 11, 0), 0);
    faxgate::testing::PageRead r = ReadPage("KVS/PAGE.001");
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.lines, c.read_lines);
    EXPECT_EQ(r.black, c.black);
    EXPECT_EQ(r.resolution, c.resolution);
    std::string bytes = site.site().ReadFile("KVS/PAGE.001");
    // Padding turns the old end mark into white lines and cutting drops it with the tail, so in
    // both cases a new mark of six bytes has to close the page.
    EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string(6, '\x69'));
    EXPECT_FALSE(site.site().Exists("KVS/TMP~CVR.$$$"));
  }
}

// An eighth of an inch counts as whole lines: 98 / 8 = 12.25 gives 12, and 196 / 8 = 24.5 gives
// 24. A.001 is thus cut from 400 lines to 232, B.001 to 220.
TEST(FixPageLengthTest, EighthsCountInLinesOfTheResolution) {
  CfaxSite site;
  site.site().WriteFile("KVS/A.001", PageBytes(Lines(400, 'b'), 0));
  site.site().WriteFile("KVS/B.001", PageBytes(Lines(400, 'b'), 2));
  ASSERT_EQ(FixPageLength("A.001", 2, 3), 0);
  ASSERT_EQ(FixPageLength("B.001", 1, 1), 0);
  EXPECT_EQ(ReadPage("KVS/A.001").lines, 2 * 98 + 3 * 12);
  EXPECT_EQ(ReadPage("KVS/B.001").lines, 196 + 24);
}

TEST(FixPageLengthTest, RefusesWhatItCannotFitAndKeepsThePage) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"resolution 1", PageBytes(Lines(10, 'b'), 1)},
      {"header cut short", PageBytes(Lines(10, 'b'), 0).substr(0, 60)},
      {"empty file", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CfaxSite site;
    site.site().WriteFile("KVS/PAGE.001", c.bytes);
    EXPECT_EQ(FixPageLength("PAGE.001", 11, 0), -1);
    // Comparing bytes rather than lines shows that the refusal comes before the page is rewritten,
    // even for a file too damaged to read as a page.
    EXPECT_EQ(site.site().ReadFile("KVS/PAGE.001"), c.bytes);
    EXPECT_FALSE(site.site().Exists("KVS/TMP~CVR.$$$"));
  }
  CfaxSite site;
  EXPECT_EQ(FixPageLength("MISSING.001", 11, 0), -1);
}

// The counts are plain sums, such as 3 + 2 = 5, so neither the first file's end mark nor the
// second file's header may turn up as lines in between.
TEST(AppendFaxTest, SecondPageLinesFollowTheFirstsInTheFirstFile) {
  const struct {
    const char* what;
    std::string first;
    std::string second;
    int lines;
    int black;
  } cases[] = {
      {"coded onto coded", Lines(3, 'b'), Lines(2, 'w'), 5, 3},
      {"onto white lines", Lines(2, 'b') + Lines(2, 'W'), Lines(2, 'b'), 6, 4},
      {"white lines onto coded", Lines(1, 'b'), Lines(3, 'W'), 4, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CfaxSite site;
    // The two pages differ in resolution so that the last check can tell whose header was kept.
    site.site().WriteFile("KVS/FIRST.001", PageBytes(c.first, 2));
    site.site().WriteFile("KVS/SECOND.001", PageBytes(c.second, 0));
    ASSERT_EQ(APPENDFAX("FIRST.001", "SECOND.001"), 0);
    faxgate::testing::PageRead r = ReadPage("KVS/FIRST.001");
    EXPECT_EQ(r.lines, c.lines);
    EXPECT_EQ(r.black, c.black);
    EXPECT_EQ(r.resolution, 2);  // the first file's header stays
  }
}

TEST(AppendFaxTest, MissingFilesFailAndChangeNothing) {
  CfaxSite site;
  const std::string page = PageBytes(Lines(3, 'b'));
  site.site().WriteFile("KVS/FIRST.001", page);
  EXPECT_EQ(APPENDFAX("FIRST.001", "NONE.001"), -1);
  // With the first file missing, the page given as second must not be changed either.
  EXPECT_EQ(APPENDFAX("NONE.001", "FIRST.001"), -1);
  EXPECT_EQ(site.site().ReadFile("KVS/FIRST.001"), page);
}

// The first closed pair of brackets counts, and a stray ")" before it is passed over. A blank or
// one-letter name in brackets is not taken, and the whole sender is used instead.
TEST(CoverPageTest, FromNameIsTheNameInBracketsWhenThereIsOne) {
  const struct {
    const char* sender;
    const char* from;
  } cases[] = {
      {"ANNA@HQ (Anna Berg)", "Anna Berg"},
      {"(Anna Berg) ANNA@HQ", "Anna Berg"},
      {"( )", "( )"},
      {"(A) ANNA@HQ", "(A) ANNA@HQ"},
      {"ANNA@HQ", "ANNA@HQ"},
      {"ANNA (no close", "ANNA (no close"},
      {"x) (Bo) (Cy)", "Bo"},
  };
  for (const auto& c : cases) EXPECT_EQ(FromName(c.sender), c.from) << c.sender;
  // The name is cut to 63 characters.
  EXPECT_EQ(FromName(std::string(80, 'z')), std::string(63, 'z'));
}

// Cover 1 tries the names from the setup, higher numbers try LOGO<n>.PCX and BANNER<n>.TXT. A
// missing file falls back to LOGO.PCX or BANNER.TXT, top and bottom separately, and to an empty
// name when that is missing too.
TEST(CoverPageTest, CoverFilesFallBackToTheDefaults) {
  const struct {
    const char* what;
    std::vector<std::string> present;
    int cover;
    const char* top;
    const char* bottom;
  } cases[] = {
      {"number 2, both numbered files",
       {"LOGO2.PCX", "BANNER2.TXT", "LOGO.PCX"},
       2,
       "LOGO2.PCX",
       "BANNER2.TXT"},
      {"number 2, only the defaults", {"LOGO.PCX", "BANNER.TXT"}, 2, "LOGO.PCX", "BANNER.TXT"},
      {"number 3, nothing", {}, 3, "", ""},
      {"number 1, setup names", {"TOP.PCX", "BOTTOM.TXT"}, 1, "TOP.PCX", "BOTTOM.TXT"},
      {"number 1, setup names missing", {"LOGO.PCX"}, 1, "LOGO.PCX", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CfaxSite site;
    site.config().services[0].cover_top = "TOP.PCX";
    site.config().services[0].cover_bottom = "BOTTOM.TXT";
    site.WriteSetup();
    // The setup is cached within the process, so without this CoverFiles could still see the setup
    // of an earlier site.
    faxgate::ResetSetupCacheForTest();
    for (const std::string& f : c.present) site.site().WriteFile("KVS/" + f, "x");
    std::string top;
    std::string bottom;
    CoverFiles(c.cover, &top, &bottom);
    EXPECT_EQ(top, c.top);
    EXPECT_EQ(bottom, c.bottom);
  }
}

}  // namespace
