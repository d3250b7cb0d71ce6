// CFAXSEND as the pass starts it: in the gateway root with the job's
// absolute path and the dial string; its result code for every way a call
// can end, the job rules, and the send log.
#include <gtest/gtest.h>

#include "tests/boards/cfax/board_site.h"

namespace {

using faxgate::testing::BoardSite;
using faxgate::testing::Lines;
using faxgate::testing::PageBytes;
using faxgate::testing::RunResult;

// Runs CFAXSEND.EXE as a separate program on a site on disk and judges it by exit status, error
// text and what landed in the remote's folder. The constructor queues job 42 with two pages, a
// test may first replace the board settings through site_, and Send then makes one call. A new
// fixture is built for each test, so a number's first call there is call 1. Sends within a test
// share one site, where earlier calls can change later results.
class CfaxsendTest : public ::testing::Test {
 protected:
  CfaxsendTest() {
    // Page 1 is written with 2 for fine and page 2 with the default, standard;
    // DeliveredPagesArriveAsSent depends on this mix.
    site_.site().WriteFile("KVS/OUTGOING/42.001", PageBytes(Lines(40, 'b'), 2));
    site_.site().WriteFile("KVS/OUTGOING/42.002", PageBytes(Lines(10, 'b') + Lines(5, 'W')));
  }
  RunResult Send(const std::string& dial, const std::string& job = "C:\\KVS\\OUTGOING\\42") {
    return site_.RunBoard("KVS", "CFAXSEND.EXE", {job, dial});
  }
  BoardSite site_;
};

TEST_F(CfaxsendTest, ResultCodeFollowsHowTheCallEnded) {
  site_.Board(
      "[line]\nline = rules\n"
      "95550001 = answer, csid \"+41 1 555 00 01\"\n"
      "5550006 = busy\n"
      "55500011 = no answer\n"
      "5550007 = no dial tone\n"
      "5550008 = voice\n"
      "5550009 = hang up after 1\n");
  const struct {
    std::string dial;
    int code;
    // Zero also means that no call may be recorded at all, while 5550009 hangs up after 1 page and
    // so keeps that page although its code is 1.
    size_t pages_kept;
  } cases[] = {
      {"9,555 0001", 0, 2}, {"555-0006", 6, 0}, {"55500011", 1, 0},
      {"5550007", 7, 0},    {"5550008", 1, 0},  {"5550009", 1, 1},
  };
  for (const auto& c : cases) {
    RunResult r = Send(c.dial);
    EXPECT_EQ(r.status, c.code) << c.dial << ": " << r.err;
    // Remote folders go by digits alone: "9,555 0001" becomes 95550001, which is also the key of
    // its rule.
    const std::string digits = faxgate::boards::DialDigits(c.dial);
    std::vector<std::string> calls = site_.RemoteCalls(digits);
    if (c.pages_kept == 0) {
      EXPECT_TRUE(calls.empty()) << c.dial;
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.dial;
      EXPECT_EQ(site_.RemotePages(digits, 1).size(), c.pages_kept) << c.dial;
    }
  }
}

TEST_F(CfaxsendTest, DeliveredPagesArriveAsSent) {
  ASSERT_EQ(Send("5551234").status, 0);
  std::vector<faxgate::boards::FaxPage> pages = site_.RemotePages("5551234", 1);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0].resolution, faxgate::boards::Resolution::kFine);
  EXPECT_EQ(pages[1].resolution, faxgate::boards::Resolution::kStandard);
  // A 'b' line is black across all 1728 dots. The five 'W' lines of page 2 add no ink, so 10 lines
  // count there, not 15.
  EXPECT_EQ(faxgate::testing::Ink(pages[0]), 40L * 1728);
  EXPECT_EQ(faxgate::testing::Ink(pages[1]), 10L * 1728);
}

TEST_F(CfaxsendTest, BusyForTheFirstCallsThenSent) {
  // The count of busy calls has to outlast the program, since each Send is a new run: two end with
  // 6 and the third gets through.
  site_.Board("[line]\nline = rules\n5550002 = busy 2\n");
  EXPECT_EQ(Send("5550002").status, 6);
  EXPECT_EQ(Send("5550002").status, 6);
  EXPECT_EQ(Send("5550002").status, 0);
}

TEST_F(CfaxsendTest, AJobThatCannotBeReadIsInvalid) {
  site_.site().WriteFile("KVS/OUTGOING/7.001", "not a page file");
  // Page 1 of job 8 is good, so the 9 shows that a bad later page stops the job before a call is
  // recorded.
  site_.site().WriteFile("KVS/OUTGOING/8.001", PageBytes(Lines(3, 'b')));
  site_.site().WriteFile("KVS/OUTGOING/8.002", std::string(50, '\x80'));
  const struct {
    std::vector<std::string> args;
  } cases[] = {
      {{"C:\\KVS\\OUTGOING\\99", "5551234"}},  // no page at all
      {{"C:\\KVS\\OUTGOING\\7", "5551234"}},   // no page file
      {{"C:\\KVS\\OUTGOING\\8", "5551234"}},   // a cut header on page 2
      {{"C:\\KVS\\OUTGOING\\42"}},             // no dial string
  };
  for (const auto& c : cases) {
    RunResult r = site_.RunBoard("KVS", "CFAXSEND.EXE", c.args);
    EXPECT_EQ(r.status, 9) << c.args[0];
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_FALSE(site_.site().Exists("REMOTE"));
}

TEST_F(CfaxsendTest, ADialStringWithoutDigitsIsNotDialled) {
  for (const char* dial : {"", "( )", ",,-"}) {
    RunResult r = Send(dial);
    EXPECT_EQ(r.status, 11) << dial;
    EXPECT_NE(r.err.find("no number to dial"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(site_.site().Exists("REMOTE"));
}

TEST_F(CfaxsendTest, ACutPageIsSentAsFarAsItGoesOrRefused) {
  // Cut at many lengths, a page never stops the program: it ends with 9
  // (no header, no line) or sends the lines the page still holds.
  const std::string page = PageBytes(Lines(20, 'b') + Lines(3, 'W') + Lines(4, 'b'), 2);
  int sent = 0;
  // The first round leaves an empty file, which must give 9. A send with 100 bytes or fewer left
  // fails the test.
  for (size_t cut = 0; cut <= page.size(); cut += 5) {
    site_.site().WriteFile("KVS/OUTGOING/42.001", page.substr(0, cut));
    RunResult r = Send("5551234");
    EXPECT_TRUE(r.status == 9 || (r.status == 0 && cut > 100)) << cut << ": " << r.err;
    if (r.status == 0) ++sent;
  }
  // Keeps the loop from passing when each cut is refused: at least 11 must be sent.
  EXPECT_GT(sent, 10);
}

TEST_F(CfaxsendTest, DamagedBoardSettingsGiveNoDialTone) {
  site_.Board("[line]\nthis is no rule\n");
  RunResult r = Send("5551234");
  EXPECT_EQ(r.status, 7);
  EXPECT_NE(r.err.find("BOARD.CFG"), std::string::npos) << r.err;
}

TEST_F(CfaxsendTest, ACallTheLineCannotCarryIsAborted) {
  // The remotes' folder cannot be made: the call breaks off on this side.
  site_.site().WriteFile("REMOTE", "a file in the way");
  RunResult r = Send("5551234");
  EXPECT_EQ(r.status, 10);
  EXPECT_FALSE(r.err.empty());
}

TEST_F(CfaxsendTest, EverySendAddsALineToTheSendLog) {
  site_.Board("[line]\nline = rules\n5550006 = busy\n");
  ASSERT_EQ(Send("5551234").status, 0);
  ASSERT_EQ(Send("5550006").status, 6);
  const std::string log = site_.site().ReadFile("CFAX/OUTLOG.CFX");
  const size_t first = log.find("\r\n");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("5551234"), std::string::npos);
  EXPECT_NE(log.substr(0, first).find("result 0"), std::string::npos) << log;
  // The rest of the log starts at the first line end, so finding result 6 there shows the second
  // send was added after the first.
  EXPECT_NE(log.substr(first).find("result 6"), std::string::npos) << log;
}

}  // namespace
