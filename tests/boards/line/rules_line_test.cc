// The steps every line shares (call counts, remote folders, the log), seen
// through the rules line, and the rules line's own outcomes.
#include <gtest/gtest.h>

#include "boards/line/board_settings.h"
#include "boards/line/fax_line.h"
#include "boards/line/lines.h"
#include "tests/boards/line/line_test_support.h"
#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

// All calls in a test share site_, so the call counts and kept pages under REMOTE carry over from
// one Dial to the next, while settings and line are rebuilt each time. gtest makes a new fixture
// per test, so each test starts from its own site.
class RulesLineTest : public ::testing::Test {
 protected:
  RulesLineTest() : site_(false) {
    for (int i = 0; i < 3; ++i) pages_.push_back(testing::TextLikePage(i, 300, Resolution::kFine));
  }

  // Each call opens the line afresh, as each run of a board program does.
  CallReport Dial(const std::string& number, const std::string& cfg) {
    // cfg is appended inside the [line] section, so it must hold rule lines without a section
    // heading. The checks here are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    BoardSettings settings;
    EXPECT_TRUE(ParseBoardSettings("[line]\nline = rules\n" + cfg, "BOARD.CFG", &settings).ok());
    CallRequest request{number, "OUR CSID", "", pages_};
    CallReport report;
    // A busy or broken-off call still gives an ok Result; how the call went is told by
    // report.outcome.
    Result r = MakeRulesLine(site_.root(), settings)->Dial(request, &report);
    EXPECT_TRUE(r.ok()) << r.what();
    return report;
  }

  testing::TempSite site_;
  // The pages every Dial sends. A test may replace them before it dials.
  std::vector<FaxPage> pages_;
};

TEST_F(RulesLineTest, BusyForTheFirstCallsHoldsAcrossRuns) {
  const std::string cfg = "5551234 = busy 2, csid \"ACME\"\n";
  // "busy 2" covers calls 1 and 2, and call 3 gets through. The three spellings reduce to the same
  // digits, so they share one count.
  EXPECT_EQ(Dial("555-1234", cfg).outcome, CallOutcome::kBusy);
  EXPECT_EQ(Dial("5551234", cfg).outcome, CallOutcome::kBusy);
  CallReport third = Dial("(555) 1234", cfg);
  EXPECT_EQ(third.outcome, CallOutcome::kDelivered);
  EXPECT_TRUE(third.connected);
  EXPECT_EQ(third.remote_csid, "ACME");
  EXPECT_EQ(third.pages_delivered, 3);
  EXPECT_EQ(third.seconds, 90);
  // "9,5551234" is another number, with a count of its own and no rule.
  EXPECT_EQ(Dial("9,5551234", cfg).outcome, CallOutcome::kDelivered);
  EXPECT_EQ(site_.ReadFile("REMOTE/95551234/CALLS"), "1\n");
  EXPECT_EQ(site_.ReadFile("REMOTE/5551234/CALLS"), "3\n");
  // A busy call raises the count but leaves no TIFF, and the file takes the number of its call:
  // the first one here is CALL0003, not CALL0001.
  EXPECT_FALSE(site_.Exists("REMOTE/5551234/CALL0002.TIF"));
  EXPECT_TRUE(site_.Exists("REMOTE/5551234/CALL0003.TIF"));
}

TEST_F(RulesLineTest, AHangUpAfterPageTwoLeavesTwoPagesWithTheirPixels) {
  CallReport report = Dial("777", "7* = hang up after 2\n");
  EXPECT_EQ(report.outcome, CallOutcome::kHungUpPartway);
  EXPECT_TRUE(report.connected);
  EXPECT_EQ(report.pages_delivered, 2);
  // The rule names no csid, so the remote answers with the number dialled.
  EXPECT_EQ(report.remote_csid, "777");
  auto kept = testing::ReadTiffPages(site_.Host("REMOTE/777/CALL0001.TIF"));
  ASSERT_EQ(kept.size(), 2u);
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].compression, COMPRESSION_CCITTFAX4);
    EXPECT_EQ(kept[i].width, 1728u);
    EXPECT_EQ(testing::DifferentRows(kept[i].page, pages_[i]), 0);
  }
  // The log holds the caller's id, not the remote's. The rules line runs no modem, hence 0 bit/s.
  EXPECT_NE(site_.ReadFile("REMOTE/777/CALLS.LOG").find("csid \"OUR CSID\"  pages 2  0 bit/s  0 bad rows  hung up part-way"),
            std::string::npos);
}

TEST_F(RulesLineTest, APageOfAnotherWidthIsKeptAsAFaxMachineTakesIt) {
  FaxPage narrow = FaxPage::White(1000, 50, Resolution::kStandard);
  FaxPage wide = FaxPage::White(2000, 50, Resolution::kFine);
  for (int y = 0; y < 50; ++y) {
    // The leftmost pixel is a byte's top bit, so 0x01 in byte 124 is pixel 124 * 8 + 7 = 999, the
    // last of the narrow page.
    narrow.row(y)[124] = 0x01;  // pixel 999
    wide.row(y)[215] = 0x01;    // pixel 1727, the last one kept
    wide.row(y)[249] = 0xFF;    // beyond the sheet
  }
  pages_ = {narrow, wide};
  ASSERT_EQ(Dial("31", "").outcome, CallOutcome::kDelivered);
  auto kept = testing::ReadTiffPages(site_.Host("REMOTE/31/CALL0001.TIF"));
  ASSERT_EQ(kept.size(), 2u);
  for (const auto& page : kept) {
    ASSERT_EQ(page.width, 1728u);
    ASSERT_EQ(page.page.height, 50);
  }
  EXPECT_EQ(kept[0].page.resolution, Resolution::kStandard);
  EXPECT_TRUE(kept[0].page.pixel(999, 10));
  EXPECT_FALSE(kept[0].page.pixel(1000, 10));
  // The mark stays at 1727 with white beside it, so the wide page is cut on the right. Scaling
  // 2000 pixels down to 1728 would have moved it to about 1492.
  EXPECT_TRUE(kept[1].page.pixel(1727, 49));
  EXPECT_FALSE(kept[1].page.pixel(1726, 49));
}

TEST_F(RulesLineTest, WithoutBoardCfgEveryNumberTakesEveryPage) {
  std::unique_ptr<FaxLine> line;
  site_.WriteFile("BOARD.CFG", "[line]\nline = rules\n");
  ASSERT_TRUE(OpenSiteLine(site_.root(), &line).ok());
  CallReport report;
  ASSERT_TRUE(line->Dial({"123", "OURS", "", pages_}, &report).ok());
  EXPECT_EQ(report.outcome, CallOutcome::kDelivered);
  EXPECT_EQ(report.pages_delivered, 3);

  site_.WriteFile("BOARD.CFG", "[line]\n123 = busy 1x\n");
  Result r = OpenSiteLine(site_.root(), &line);
  EXPECT_EQ(r.what(), site_.root() + "/BOARD.CFG line 2: not a rule: \"busy 1x\"");
}

TEST_F(RulesLineTest, ANumberWithoutDigitsOrACallWithoutPagesIsRefused) {
  BoardSettings settings;
  CallReport report;
  auto line = MakeRulesLine(site_.root(), settings);
  EXPECT_EQ(line->Dial({"W,", "OURS", "", pages_}, &report).what(), "no number to dial in \"W,\"");
  EXPECT_FALSE(line->Dial({"123", "OURS", "", {}}, &report).ok());
  // The refusal comes before the remote's folder is made, so a refused call leaves no trace in the
  // counts.
  EXPECT_FALSE(site_.Exists("REMOTE/123"));
}

TEST_F(RulesLineTest, ADamagedCallCountIsAnErrorNotAFreshStart) {
  site_.WriteFile("REMOTE/5/CALLS", "lots\n");
  BoardSettings settings;
  CallReport report;
  Result r = MakeRulesLine(site_.root(), settings)->Dial({"5", "OURS", "", pages_}, &report);
  EXPECT_EQ(r.what(), site_.Host("REMOTE/5/CALLS") + ": not a call count");
  // The damaged file must stay as it was. Starting again from 1 would repeat the busy calls and
  // reuse the names of TIFFs already kept.
  EXPECT_EQ(site_.ReadFile("REMOTE/5/CALLS"), "lots\n");
  // Nor is a count that cannot be read at all (here: far too long).
  const std::string junk(100, '7');
  site_.WriteFile("REMOTE/6/CALLS", junk);
  r = MakeRulesLine(site_.root(), settings)->Dial({"6", "OURS", "", pages_}, &report);
  EXPECT_FALSE(r.ok());
  // rfind from position 0 tests for a prefix: the message must start with the file's path, and the
  // reason after it is left open.
  EXPECT_EQ(r.what().rfind(site_.Host("REMOTE/6/CALLS") + ": ", 0), 0u) << r.what();
  EXPECT_EQ(site_.ReadFile("REMOTE/6/CALLS"), junk);
}

}  // namespace
}  // namespace faxgate::boards
