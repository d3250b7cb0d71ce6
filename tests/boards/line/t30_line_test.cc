// The simulated line: real T.30 sessions with a simulated remote machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "boards/line/board_settings.h"
#include "boards/line/fax_line.h"
#include "boards/line/lines.h"
#include "tests/boards/line/line_test_support.h"
#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

// Runs calls through MakeSimulatedLine and checks what the remote left under REMOTE/<number>: the
// TIFF of kept pages and the CALLS.LOG entry. The folder is shared by the calls of one test, so a
// test that dials a number repeatedly has to keep track of the call number itself.
class T30LineTest : public ::testing::Test {
 protected:
  T30LineTest() : site_(false) {}

  // Resolution alternates, fine on even indexes and standard on odd ones, so a call of two or more
  // pages has to change resolution between pages.
  std::vector<FaxPage> Pages(int count, int rows = 400) {
    std::vector<FaxPage> pages;
    for (int i = 0; i < count; ++i) {
      pages.push_back(testing::TextLikePage(i + 10, rows, i % 2 == 0 ? Resolution::kFine : Resolution::kStandard));
    }
    return pages;
  }

  // The rules need no "line =" entry, since the simulated line is made directly and not chosen
  // from the settings.
  CallReport Dial(const std::string& number, const std::string& rules, const std::vector<FaxPage>& pages) {
    BoardSettings settings;
    Result r = ParseBoardSettings("[line]\n" + rules, "BOARD.CFG", &settings);
    EXPECT_TRUE(r.ok()) << r.what();
    CallReport report;
    r = MakeSimulatedLine(site_.root(), settings)->Dial({number, "FAXGATE 1", "", pages}, &report);
    EXPECT_TRUE(r.ok()) << r.what();
    return report;
  }

  // The number before unit on the CALLS.LOG line of a call.
  int Logged(const std::string& number, int call, const std::string& unit) {
    // number becomes part of the path, so it must be given as bare digits.
    const std::string log = site_.ReadFile("REMOTE/" + number + "/CALLS.LOG");
    // The two spaces after the call number keep call 1 from matching "call 10". With unit " bit/s"
    // and the text "  14400 bit/s", end is the space after 14400 and start the one before it,
    // which leaves "14400" to convert. A call that is not in the log gives -1.
    size_t at = log.find("call " + std::to_string(call) + "  ");
    if (at == std::string::npos) return -1;
    size_t end = log.find(unit, at);
    size_t start = log.rfind(' ', end - 1);
    return std::atoi(log.substr(start + 1, end - start - 1).c_str());
  }
  int LoggedBitRate(const std::string& number, int call) { return Logged(number, call, " bit/s"); }

  // Every page the remote kept is G4, 1728 wide, at the page's resolution
  // and with the pixels sent; without ECM on a noisy line, every row but
  // those the session reported damaged.
  void ExpectKept(const std::string& number, int call, const std::vector<FaxPage>& sent, size_t count,
                  bool exact = true) {
    char name[32];
    std::snprintf(name, sizeof name, "REMOTE/%s/CALL%04d.TIF", number.c_str(), call);
    auto kept = testing::ReadTiffPages(site_.Host(name));
    // A failed ASSERT leaves this helper but not the test that called it; it keeps the loops below
    // from indexing pages that are not there.
    ASSERT_EQ(kept.size(), count) << name;
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(kept[i].compression, COMPRESSION_CCITTFAX4);
      EXPECT_EQ(kept[i].width, 1728u);
      EXPECT_EQ(kept[i].page.resolution, sent[i].resolution) << "page " << i + 1;
      if (exact) {
        EXPECT_EQ(testing::DifferentRows(kept[i].page, sent[i]), 0) << "page " << i + 1;
      }
    }
    if (exact) return;
    // The log states bad rows for the whole call, so the unmatched rows of all pages are summed
    // before they are compared with it.
    int unmatched = 0;
    for (size_t i = 0; i < count; ++i) unmatched += testing::UnmatchedRows(kept[i].page, sent[i]);
    const int bad = Logged(number, call, " bad rows");
    EXPECT_LE(unmatched, bad);
    // Without this limit a session that reported nearly every row as bad would pass the check
    // above.
    EXPECT_LT(bad, 200);
  }

  testing::TempSite site_;
};

TEST_F(T30LineTest, AnEcmSessionDeliversEveryPageWithItsPixels) {
  auto pages = Pages(3);
  CallReport report = Dial("5551234", "555* = csid \"ACME SALES\"\n", pages);
  EXPECT_EQ(report.outcome, CallOutcome::kDelivered);
  EXPECT_TRUE(report.connected);
  EXPECT_EQ(report.remote_csid, "ACME SALES");
  EXPECT_EQ(report.pages_delivered, 3);
  // The time comes from a real session and not from a fixed sum per page, so it is only held
  // within wide bounds.
  EXPECT_GT(report.seconds, 10);
  EXPECT_LT(report.seconds, 200);
  ExpectKept("5551234", 1, pages, 3);
  // 14400 bit/s is the top speed of V.17, reached here because the rule limits neither modem nor
  // line quality.
  EXPECT_EQ(LoggedBitRate("5551234", 1), 14400);
  EXPECT_NE(site_.ReadFile("REMOTE/5551234/CALLS.LOG").find("csid \"FAXGATE 1\"  pages 3  14400 bit/s  0 bad rows  delivered"),
            std::string::npos);
}

TEST_F(T30LineTest, TheHeaderGoesAboveEachPage) {
  auto pages = Pages(2, 300);
  BoardSettings settings;
  CallReport report;
  // The fixture's Dial takes no header, so this call builds its own request.
  ASSERT_TRUE(MakeSimulatedLine(site_.root(), settings)->Dial({"12", "FAXGATE 1", "ACME HEAD OFFICE", pages}, &report).ok());
  ASSERT_EQ(report.outcome, CallOutcome::kDelivered);
  auto kept = testing::ReadTiffPages(site_.Host("REMOTE/12/CALL0001.TIF"));
  ASSERT_EQ(kept.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const FaxPage& got = kept[i].page;
    // The header adds rows and does not cover any: the page arrives taller than it was sent, and
    // the difference is the header's height.
    const int header_rows = got.height - pages[i].height;
    ASSERT_GT(header_rows, 0);
    ASSERT_LT(header_rows, 64);
    int ink = 0;
    for (int y = 0; y < header_rows; ++y) {
      // This counts bytes with any black in them, not pixels, which is enough to show that the
      // header is not blank.
      for (int b = 0; b < got.row_bytes(); ++b) ink += got.row(y)[b] != 0;
    }
    EXPECT_GT(ink, 0) << "page " << i + 1;
    FaxPage below = FaxPage::White(got.width, pages[i].height, got.resolution);
    // Skips the header's bytes to get the page as sent. With 20 header rows of 216 bytes, for
    // example, the copy would start at byte 4320; what remains fills below exactly, as its height
    // is the sent one.
    std::copy(got.bits.begin() + static_cast<long>(header_rows) * got.row_bytes(), got.bits.end(), below.bits.begin());
    EXPECT_EQ(testing::DifferentRows(below, pages[i]), 0) << "page " << i + 1;
  }
}

TEST_F(T30LineTest, RemotesOfferingLessStillReceive) {
  // The rates follow from the modem: V.29 tops out at 9600 and V.27ter at 4800, while rules that
  // name no modem reach 14400. ECM and compression do not alter the rate.
  const struct {
    const char* rule;
    int bit_rate;
  } cases[] = {
      {"ecm no", 14400},
      {"ecm no, compression t4-1d", 14400},
      {"ecm no, compression t4-2d, modem V.29", 9600},
      {"modem V.27ter", 4800},
      {"compression t4-1d t4-2d, modem v29", 9600},
  };
  auto pages = Pages(2, 200);
  int call = 0;
  for (const auto& c : cases) {
    // All cases dial 42 on the same site, so each one is the next call there and has its own TIFF
    // and log entry.
    ++call;
    SCOPED_TRACE(c.rule);
    CallReport report = Dial("42", std::string("42 = ") + c.rule + "\n", pages);
    EXPECT_EQ(report.outcome, CallOutcome::kDelivered);
    EXPECT_EQ(report.pages_delivered, 2);
    EXPECT_EQ(report.remote_csid, "42");
    EXPECT_EQ(LoggedBitRate("42", call), c.bit_rate);
    ExpectKept("42", call, pages, 2);
  }
}

// spandsp 0.0.6 falls back to a slower modem only where the training check
// (TCF) at the faster one fails; between 11 and 20 dB of loss V.17 passes
// TCF and then loses the page, so the session fails instead. These values,
// with the line's fixed noise seeds, lie inside the narrow band where it
// falls back: -55 dBm0 of noise with 21 dB of loss gives 12000 bit/s, with
// 22 or 23 dB 9600 bit/s.
TEST_F(T30LineTest, ANoisyLineFallsBackToASlowerModemAndStillDelivers) {
  std::vector<FaxPage> pages;
  for (int i = 0; i < 2; ++i) pages.push_back(testing::TextLikePage(i, 1000, Resolution::kFine));
  // ecm also decides how strictly the pages are compared. Error correction resends damaged frames,
  // so even a noisy call must match exactly; without it damaged rows remain, and ExpectKept allows
  // as many as the log admits.
  const struct {
    const char* rule;
    int bit_rate;
    bool ecm;
  } cases[] = {
      {"noise -55, attenuation 21", 12000, true},
      {"noise -55, attenuation 22", 9600, true},
      {"noise -55, attenuation 22, ecm no", 9600, false},
  };
  int call = 0;
  for (const auto& c : cases) {
    ++call;
    SCOPED_TRACE(c.rule);
    CallReport report = Dial("66", std::string("66 = ") + c.rule + "\n", pages);
    EXPECT_EQ(report.outcome, CallOutcome::kDelivered);
    EXPECT_EQ(report.pages_delivered, 2);
    EXPECT_EQ(LoggedBitRate("66", call), c.bit_rate);
    ExpectKept("66", call, pages, 2, c.ecm);
  }
}

TEST_F(T30LineTest, AHangUpAfterPageTwoIsAPartDelivery) {
  auto pages = Pages(4, 300);
  for (const char* ecm : {"yes", "no"}) {
    SCOPED_TRACE(ecm);
    // Putting the count back to 0 makes both passes call 1, so each of them is checked in
    // CALL0001.TIF.
    site_.WriteFile("REMOTE/77/CALLS", "0\n");
    CallReport report = Dial("77", std::string("77 = hang up after 2, ecm ") + ecm + "\n", pages);
    EXPECT_EQ(report.outcome, CallOutcome::kHungUpPartway);
    EXPECT_TRUE(report.connected);
    EXPECT_EQ(report.pages_delivered, 2);
    ExpectKept("77", 1, pages, 2);
  }
}

TEST_F(T30LineTest, TheBoardReceivesWhatARemoteSends) {
  BoardSettings settings;
  ASSERT_TRUE(ParseBoardSettings("[line]\n5550000 = ecm no\n", "BOARD.CFG", &settings).ok());
  // One line object serves all three receptions, so nothing from one may leak into the next.
  auto line = MakeSimulatedLine(site_.root(), settings);
  auto pages = Pages(2, 300);
  for (const char* csid : {"+1 555 0000", "+1 555 0001", "+1 555 0002 ext 12345 and more"}) {
    SCOPED_TRACE(csid);
    ReceiveReport report;
    ASSERT_TRUE(line->Receive({csid, pages}, &report).ok());
    // T.30 identifications hold 20 characters, so the last csid arrives as "+1 555 0002 ext 1234".
    EXPECT_EQ(report.remote_csid, std::string(csid).substr(0, 20));
    EXPECT_GT(report.seconds, 5);
    ASSERT_EQ(report.pages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(report.pages[i].resolution, pages[i].resolution);
      EXPECT_EQ(testing::DifferentRows(report.pages[i], pages[i]), 0);
    }
  }
}

}  // namespace
}  // namespace faxgate::boards
