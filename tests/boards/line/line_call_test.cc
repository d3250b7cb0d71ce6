// What every line does before and after carrying pages, on each kind of line.
#include <gtest/gtest.h>

#include "boards/line/board_settings.h"
#include "boards/line/lines.h"
#include "tests/boards/line/line_test_support.h"
#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

using LineMaker = std::unique_ptr<FaxLine> (*)(const std::string&, const BoardSettings&);

// The parameter is a factory, so the same test body runs once per maker in the Values list at the
// end; another kind of line joins by adding its maker there.
class LineCallTest : public ::testing::TestWithParam<LineMaker> {};

TEST_P(LineCallTest, CallsThatReachNoFaxMachine) {
  testing::TempSite site(false);
  BoardSettings settings;
  // The rule "busy 1" turns away the first call to 5 and lets the next through. That is why 5
  // stands twice in the table below, and its busy row must stay ahead of its delivered row.
  ASSERT_TRUE(ParseBoardSettings("[line]\n1 = busy\n2 = no answer\n3 = no dial tone\n4 = voice\n5 = busy 1\n",
                                 "BOARD.CFG", &settings).ok());
  auto line = GetParam()(site.root(), settings);
  const std::vector<FaxPage> pages{testing::TextLikePage(1, 100, Resolution::kFine)};
  const struct {
    const char* number;
    CallOutcome outcome;
  } cases[] = {{"1", CallOutcome::kBusy},          {"2", CallOutcome::kNoAnswer},
               {"3", CallOutcome::kNoDialTone},    {"4", CallOutcome::kNotFaxMachine},
               {"5", CallOutcome::kBusy},          {"5", CallOutcome::kDelivered}};
  for (const auto& c : cases) {
    CallReport report;
    ASSERT_TRUE(line->Dial({c.number, "OURS", "", pages}, &report).ok());
    const bool delivered = c.outcome == CallOutcome::kDelivered;
    EXPECT_EQ(report.outcome, c.outcome) << c.number;
    EXPECT_EQ(report.connected, delivered) << c.number;
    EXPECT_EQ(report.pages_delivered, delivered ? 1 : 0) << c.number;
  }
  // A refused call uses up a call number but leaves no TIFF, so the page of the second call to 5
  // is in CALL0002.
  EXPECT_FALSE(site.Exists("REMOTE/2/CALL0001.TIF"));
  EXPECT_FALSE(site.Exists("REMOTE/5/CALL0001.TIF"));
  EXPECT_TRUE(site.Exists("REMOTE/5/CALL0002.TIF"));
  const std::string log = site.ReadFile("REMOTE/5/CALLS.LOG");
  // The busy call is logged with an empty csid and zeros. For the delivered call the check stops
  // after the page count and leaves the rest of the entry open.
  EXPECT_NE(log.find("call 1  csid \"\"  pages 0  0 bit/s  0 bad rows  busy\n"), std::string::npos) << log;
  EXPECT_NE(log.find("call 2  csid \"OURS\"  pages 1  "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(EachLine, LineCallTest, ::testing::Values(&MakeRulesLine, &MakeSimulatedLine));

}  // namespace
}  // namespace faxgate::boards
