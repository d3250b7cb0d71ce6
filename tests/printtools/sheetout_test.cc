// SHEETOUT: its count switch, and whole runs over a queue in OUTTRAY\ with
// the board's print program replaced by a scripted stand-in.
#include "printtools/sheetout.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::testing::CfaxSite;
using faxgate::testing::Contains;
using faxgate::testing::ConsoleLine;
using faxgate::testing::RunResult;

// The parser gets all arguments as one string. Without a -P or -p the count is 32767, which in
// practice means the whole queue.
TEST(SheetoutCountTest, LastDashPWithItsDigitsWins) {
  // In "/d-P3x-p7" the later switch wins, giving 7. A switch without digits right after it, as in
  // "-P" or "-Px9", means 0, not the default, though a blank may stand between, so "-P 4" is 4.
  // "P5" lacks the dash and is ignored. A number too large for an int is held at INT_MAX.
  const struct {
    const char* joined;
    int count;
  } cases[] = {
      {"", 32767},
      {"-P2", 2},
      {"-p0", 0},
      {"-P", 0},
      {"/d-P3x-p7", 7},
      {"-p12/v", 12},
      {"-Q5", 32767},
      {"P5", 32767},
      {"-P 4", 4},
      {"-Px9", 0},
      {"-P99999999999", INT_MAX},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(faxgate::printtools::ParsePrintCount(c.joined), c.count) << c.joined;
  }
}

// Every test starts with a print driver chosen, since without one SHEETOUT prints nothing; the
// test for that case overwrites the setup.
class SheetoutRunTest : public ::testing::Test {
 protected:
  SheetoutRunTest() {
    // Set before WriteSetup, which puts the changed configuration where the program can read it.
    site_.config().admin.printer_driver = "HPLJ";
    site_.WriteSetup();
  }
  void Queue(const std::vector<std::string>& names) {
    for (const std::string& n : names) site_.site().WriteFile("KVS/OUTTRAY/" + n, "page " + n);
  }
  RunResult Sheetout(const std::vector<std::string>& args = {}) {
    return site_.Run("sheetout", args);
  }
  CfaxSite site_;
};

TEST_F(SheetoutRunTest, PrintsEveryQueuedFaxAndRemovesIt) {
  Queue({"12.001", "12.002", "13.001", "7.002"});
  RunResult r = Sheetout();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(site_.Starts("SHEETOUT"), (std::vector<std::string>{"/CFAX|\\KVS\\OUTTRAY\\12.???",
                                                                "/CFAX|\\KVS\\OUTTRAY\\13.???"}));
  // PRINTED1 and PRINTED2 show which pages the first and second start took, so both pages of fax
  // 12 went out together.
  EXPECT_EQ(site_.Files("CFAX/PRINTED1"), (std::vector<std::string>{"12.001", "12.002"}));
  EXPECT_EQ(site_.Files("CFAX/PRINTED2"), std::vector<std::string>{"13.001"});
  // A page without its first page is never printed.
  EXPECT_EQ(site_.Files("KVS/OUTTRAY"), std::vector<std::string>{"7.002"});
  EXPECT_TRUE(Contains(r.out, ConsoleLine("SHEETOUT", "Printing incoming fax 12.001\n")));
  EXPECT_TRUE(Contains(r.out, ConsoleLine("SHEETOUT", "Printing incoming fax 13.001\n")));
  const std::string end = ConsoleLine("SHEETOUT", "End execution\n");
  // Compares the tail of the output, so nothing may follow the end message.
  EXPECT_EQ(r.out.substr(r.out.size() - end.size()), end);
  EXPECT_EQ(r.err, "SHEETOUT - Version 2.3  faxgate LAN mail fax gateway\n");
}

// Runs the count through the real command line, where "-P" and "2" arrive as separate arguments
// and still give 2.
TEST_F(SheetoutRunTest, CountSwitchLimitsTheFaxesPrinted) {
  const struct {
    std::vector<std::string> args;
    // In the last row the switch begins after 100 other characters; if the joined text were cut at
    // 79, -p1 would be lost and all four faxes would print.
    size_t printed;
  } cases[] = {
      {{"-P", "2"}, 2},
      {{"-p0"}, 0},
      {{"-p1", "-P3"}, 3},
      {{std::string(100, 'x'), "-p1"}, 1},  // joined arguments longer than 79 characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // Each row needs a full queue of four, and a run uses its queue up.
    CfaxSite site;
    site.config().admin.printer_driver = "HPLJ";
    site.WriteSetup();
    for (const char* n : {"1.001", "2.001", "3.001", "4.001"}) {
      site.site().WriteFile(std::string("KVS/OUTTRAY/") + n, "page");
    }
    RunResult r = site.Run("sheetout", c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(site.Starts("SHEETOUT").size(), c.printed);
    // With a count of 3, for example, one of the four faxes must remain.
    EXPECT_EQ(site.Files("KVS/OUTTRAY").size(), 4 - c.printed);
  }
}

// The first failure ends the whole run: 13.001 isn't tried, and 12.002 stays with its first page.
// SHEETOUT itself still ends with 0, so only the message tells of the failure.
TEST_F(SheetoutRunTest, FailingPrintStopsAndKeepsTheFaxQueued) {
  Queue({"12.001", "12.002", "13.001"});
  site_.SetStatuses("SHEETOUT", "3\n");
  RunResult r = Sheetout();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(site_.Starts("SHEETOUT").size(), 1u);
  EXPECT_TRUE(Contains(r.out, ConsoleLine("SHEETOUT", "Error printing 12.001 -- check printer.\n")));
  EXPECT_EQ(site_.Files("KVS/OUTTRAY"), (std::vector<std::string>{"12.001", "12.002", "13.001"}));
}

// The print program is ended by an interrupt here and returns no ordinary status; that must not
// pass for success, or the fax would be lost.
TEST_F(SheetoutRunTest, PrintStoppedByTheBreakKeyIsAFailure) {
  Queue({"12.001"});
  site_.SetStatuses("SHEETOUT", "INT\n");
  RunResult r = Sheetout();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(site_.Files("KVS/OUTTRAY"), std::vector<std::string>{"12.001"});
}

TEST_F(SheetoutRunTest, EmptyQueueEndsAtOnce) {
  RunResult r = Sheetout();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(site_.Starts("SHEETOUT").empty());
  // The exact match shows that an empty queue gets no message of its own.
  EXPECT_EQ(r.out, ConsoleLine("SHEETOUT", "End execution\n"));
}

TEST_F(SheetoutRunTest, NoPrintDriverPrintsNothing) {
  site_.config().admin.printer_driver = "";
  // Overwrites the setup written by the constructor, which had a driver.
  site_.WriteSetup();
  Queue({"12.001"});
  RunResult r = Sheetout();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(site_.Starts("SHEETOUT").empty());
  EXPECT_TRUE(Contains(r.out, ConsoleLine("SHEETOUT", "Print driver has not been selected in SETUP\n")));
  EXPECT_EQ(site_.Files("KVS/OUTTRAY"), std::vector<std::string>{"12.001"});
}

TEST_F(SheetoutRunTest, DebugShowsTheCountAndTheCommandLine) {
  Queue({"12.001"});
  RunResult r = Sheetout({"/D", "/b"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "Debug enabled\nPrinting 32767 files\n"));
  EXPECT_TRUE(Contains(r.out,
                       "filename = 12\nmatchext = 12.???\n"
                       "Printing 12.001 to printer type HPLJ\n"
                       "printpath = \\KVS\\OUTTRAY\\12.???\n"));
  EXPECT_TRUE(Contains(r.out, "Spawning \\CFAX\\SHEETOUT.EXE \\KVS\\OUTTRAY\\12.??? \n"));
  // With these switches the banner stops after the version, where a plain run goes on with the
  // product text.
  EXPECT_EQ(r.err, "SHEETOUT - Version 2.3 \n");
}

TEST_F(SheetoutRunTest, FaxThatStaysQueuedAfterItsPrintIsNotPrintedAgain) {
  // Run in a gateway root other than \KVS, the print path names another
  // directory: the queued fax is not removed, so it must not be printed
  // once for every count.
  site_.site().MakeDir("GATE/OUTTRAY");
  // The program started below inherits this directory, so it looks for its queue in GATE\OUTTRAY
  // while the print path still names \KVS\OUTTRAY.
  ASSERT_EQ(chdir(site_.site().Host("GATE").c_str()), 0);
  site_.WriteSetup();
  site_.site().WriteFile("GATE/OUTTRAY/5.001", "page");
  // A count of 3 leaves room for two repeats of the stuck fax, so the single start expected below
  // proves that the run gave up on it.
  RunResult r = Sheetout({"-P3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(site_.Starts("SHEETOUT").size(), 1u);
  EXPECT_TRUE(Contains(r.out, ConsoleLine("SHEETOUT", "ERROR : OUTTRAY\\5.001 not deleted")));
  EXPECT_TRUE(site_.site().Exists("GATE/OUTTRAY/5.001"));
}

// A print program that can't be started ends SHEETOUT with 4, whereas one that runs and fails
// leaves the status at 0.
TEST_F(SheetoutRunTest, MissingPrintProgramEndsWithFour) {
  std::filesystem::remove(site_.site().Host("CFAX/SHEETOUT.EXE"));
  Queue({"12.001"});
  RunResult r = Sheetout();
  EXPECT_EQ(r.status, 4);
  EXPECT_TRUE(Contains(r.err, "UTIL     - ERROR: Driver \\CFAX\\SHEETOUT.EXE"));
  EXPECT_EQ(site_.Files("KVS/OUTTRAY"), std::vector<std::string>{"12.001"});
}

}  // namespace
