// Text pages: page counts, ink where the characters are and none where
// there are none, the layout switches, and graphics references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "tests/boards/pages/pages_test_util.h"
#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

using testing::Ink;
using testing::PatternPage;

// Where a character cell lies on a page of the default layout: 20 pixels
// across from the 64-pixel margin; lines at 6 an inch, centred on the sheet.
struct Cell {
  int x0, y0, x1, y1;
};

Cell CellOf(const TextLayout& layout, int line, int column) {
  const int cell = layout.lines_per_inch == 8 ? 17 : 20;
  const double pitch = static_cast<double>(LinesPerInch(layout.resolution)) / layout.lines_per_inch;
  const int sheet = layout.resolution == Resolution::kFine ? kFineSheetRows : kStandardSheetRows;
  const int top = (sheet - static_cast<int>(layout.lines_per_page * pitch + 0.5)) / 2;
  return {64 + column * cell, top + static_cast<int>(line * pitch + 0.5), 64 + (column + 1) * cell,
          top + static_cast<int>((line + 1) * pitch + 0.5)};
}

int CellInk(const FaxPage& p, const TextLayout& layout, int line, int column) {
  const Cell c = CellOf(layout, line, column);
  return Ink(p, c.x0, c.y0, c.x1, c.y1);
}

std::vector<FaxPage> Render(const std::string& text, const TextLayout& layout = {}) {
  std::vector<FaxPage> pages;
  Result r = RenderText(text, layout, &pages);
  EXPECT_TRUE(r.ok()) << r.what();
  return pages;
}

std::string Lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "Line " + std::to_string(i + 1) + "\r\n";
  return s;
}

TEST(TextPagesTest, PageCountsFollowLinesAndFormFeeds) {
  struct Case {
    std::string text;
    int lines_per_page;
    size_t pages;
  };
  const Case cases[] = {
      {"", 66, 1},
      {Lines(66), 66, 1},
      {Lines(67), 66, 2},
      {Lines(150), 66, 3},
      {Lines(88), 88, 1},
      {"one\fTwo", 66, 2},
      {"one\f", 66, 1},          // a final form feed makes no page
      {"one\f\ftwo", 66, 3},     // two in a row leave a white page
      {"\fone", 66, 1},          // nor does a first one
      {"one\x1A\ftwo", 66, 1},   // Ctrl-Z ends the text
      {Lines(200), 0, 1},        // one page as long as the text
  };
  for (const Case& c : cases) {
    TextLayout layout;
    layout.lines_per_page = c.lines_per_page;
    if (c.lines_per_page == 88) layout.lines_per_inch = 8;
    EXPECT_EQ(Render(c.text, layout).size(), c.pages) << c.text.substr(0, 20) << " / " << c.lines_per_page;
  }
}

TEST(TextPagesTest, InkStandsWhereTheCharactersAre) {
  for (Resolution res : {Resolution::kStandard, Resolution::kFine}) {
    TextLayout layout;
    layout.resolution = res;
    const std::vector<FaxPage> pages = Render("AB  C\n\n\tX\n", layout);
    ASSERT_EQ(pages.size(), 1u);
    const FaxPage& p = pages[0];
    EXPECT_EQ(p.width, kFaxWidth);
    EXPECT_EQ(p.height, res == Resolution::kFine ? kFineSheetRows : kStandardSheetRows);
    EXPECT_EQ(p.resolution, res);
    EXPECT_GT(CellInk(p, layout, 0, 0), 10);
    EXPECT_GT(CellInk(p, layout, 0, 1), 10);
    EXPECT_EQ(CellInk(p, layout, 0, 2), 0);
    EXPECT_EQ(CellInk(p, layout, 0, 3), 0);
    EXPECT_GT(CellInk(p, layout, 0, 4), 10);
    EXPECT_EQ(CellInk(p, layout, 1, 0), 0);
    // The tab takes X to column 8.
    EXPECT_EQ(CellInk(p, layout, 2, 0), 0);
    EXPECT_GT(CellInk(p, layout, 2, 8), 10);
    // Nothing above the first line, on the empty line or below the last.
    const Cell first = CellOf(layout, 0, 0), empty = CellOf(layout, 1, 0), last = CellOf(layout, 2, 0);
    EXPECT_EQ(Ink(p, 0, 0, kFaxWidth, first.y0), 0);
    EXPECT_EQ(Ink(p, 0, empty.y0 + 1, kFaxWidth, empty.y1 - 1), 0);
    EXPECT_EQ(Ink(p, 0, last.y1 + 1, kFaxWidth, p.height), 0);
  }
}

TEST(TextPagesTest, LongLinesWrapAndNothingIsLost) {
  TextLayout layout;
  const std::vector<FaxPage> pages = Render(std::string(85, 'W') + "\nZ", layout);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(CellInk(pages[0], layout, 0, 79), 10);
  EXPECT_GT(CellInk(pages[0], layout, 1, 4), 10);  // the 85th W
  EXPECT_EQ(CellInk(pages[0], layout, 1, 5), 0);
  EXPECT_GT(CellInk(pages[0], layout, 2, 0), 10);  // Z on the line after
  // The compressed face holds 96 characters a line.
  TextLayout small;
  small.lines_per_inch = 8;
  small.lines_per_page = 88;
  const std::vector<FaxPage> p2 = Render(std::string(96, 'W'), small);
  EXPECT_GT(CellInk(p2[0], small, 0, 95), 10);
  EXPECT_EQ(CellInk(p2[0], small, 1, 0), 0);
}

TEST(TextPagesTest, BoxDrawingCharactersJoinAcrossCells) {
  TextLayout layout;
  layout.resolution = Resolution::kFine;
  // Code page 437: C4 is a horizontal rule, B3 a vertical one.
  const std::vector<FaxPage> pages = Render("\xC4\xC4\xC4\xC4\n\xB3\n\xB3\n", layout);
  const FaxPage& p = pages[0];
  const Cell first = CellOf(layout, 0, 0), last = CellOf(layout, 0, 3);
  bool joined = false;
  for (int y = first.y0; y < first.y1 && !joined; ++y) {
    joined = Ink(p, first.x0, y, last.x1, y + 1) == last.x1 - first.x0;
  }
  EXPECT_TRUE(joined) << "no row of the rule is black from end to end";
  // The vertical rule reaches from the top of its line to the bottom.
  const Cell v = CellOf(layout, 1, 0);
  EXPECT_GT(Ink(p, v.x0, v.y0, v.x1, v.y0 + 2), 0);
  EXPECT_GT(Ink(p, v.x0, v.y1 - 2, v.x1, v.y1), 0);
}

TEST(TextPagesTest, GraphicsReferencesPlaceTheImageAtTheirLine) {
  faxgate::testing::TempSite site(false);
  const FaxPage logo = PatternPage(400, 60, 5, Resolution::kStandard);
  const std::string logo_path = site.Host("LOGO.TIF");
  const FaxPage fitted = FitToFaxWidth(logo);
  ASSERT_TRUE(WriteFaxTiff(logo_path, {&fitted, 1}, FaxCoding::kG4).ok());
  TextLayout layout;
  // References are DOS paths for the board; here a test name stands for the file.
  layout.resolve_reference = [&](std::string_view ref, std::string* host) {
    if (ref != "C:\\KVS\\TOP.TIF") return false;
    *host = logo_path;
    return true;
  };
  const std::vector<FaxPage> pages = Render("Top\n@/C:\\KVS\\TOP.TIF@/\nBelow", layout);
  ASSERT_EQ(pages.size(), 1u);
  const FaxPage& p = pages[0];
  const Cell line1 = CellOf(layout, 1, 0);
  for (int y = 0; y < logo.height; ++y)
    for (int x = 0; x < 400; ++x)
      ASSERT_EQ(p.pixel(x, line1.y0 + y), logo.pixel(x, y)) << x << "," << y;
  // 60 standard rows are four lines of 16.3: "Below" stands on line 5.
  EXPECT_GT(CellInk(p, layout, 5, 0), 10);
  EXPECT_GT(CellInk(p, layout, 0, 0), 10);

  std::vector<FaxPage> none;
  Result r = RenderText("@/C:\\KVS\\MISSING.TIF@/", layout, &none);
  EXPECT_EQ(r.code(), kPagesNoFile);
  EXPECT_NE(r.what().find("MISSING.TIF"), std::string::npos) << r.what();
  EXPECT_TRUE(none.empty());
}

TEST(TextPagesTest, PagesHandedOnOneByOneAreTheSamePages) {
  const std::string text = Lines(70) + "\f" + std::string(30, 'X') + "\f\fend";
  const std::vector<FaxPage> kept = Render(text);
  ASSERT_EQ(kept.size(), 5u);  // 66 + 4 lines, the X page, a white page, the end
  // A sink that leaves each page: its memory serves the next one, which
  // must come out clean all the same.
  std::vector<FaxPage> seen;
  Result r = RenderTextPages(text, {}, [&seen](FaxPage& page) {
    seen.push_back(page);
    return Result::Ok();
  });
  ASSERT_TRUE(r.ok()) << r.what();
  ASSERT_EQ(seen.size(), kept.size());
  for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(testing::FirstDifference(seen[k], kept[k]), "") << k;
  EXPECT_EQ(Ink(seen[3], 0, 0, kFaxWidth, seen[3].height), 0);  // between the form feeds
  // A sink's error stops the text there.
  int calls = 0;
  r = RenderTextPages(text, {}, [&calls](FaxPage&) {
    ++calls;
    return Result::Error(kPagesWriteFailed, "disk full");
  });
  EXPECT_EQ(r.code(), kPagesWriteFailed);
  EXPECT_EQ(r.what(), "disk full");
  EXPECT_EQ(calls, 1);
}

TEST(TextPagesTest, AMissingFontIsItsOwnError) {
  TextLayout layout;
  layout.font_path = "/nonexistent/font.ttf";
  std::vector<FaxPage> pages;
  Result r = RenderText("x", layout, &pages);
  EXPECT_EQ(r.code(), kPagesNoFont);
  EXPECT_NE(r.what().find("/nonexistent/font.ttf"), std::string::npos);
  EXPECT_TRUE(pages.empty());
}

}  // namespace
}  // namespace faxgate::boards
