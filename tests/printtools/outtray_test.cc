// OUTTRAY runs in a site with a scripted FAXP.
#include "printtools/outtray_printing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/gammalink/gammalink_site.h"

namespace faxgate::testing {
namespace {

using Words = std::vector<std::string>;

// Each test gets a new site, its setup already written before the test body runs, and a counter
// starting at 0, so neither queue nor recorded calls carry over between tests.
class OuttrayTest : public ::testing::Test {
 protected:
  void SetUp() override { g_.WriteSetup(GammaSite::DefaultSetup()); }
  // Queues a page file, older than every page queued after it.
  void Queue(const std::string& name) {
    g_.Write("KVS/OUTTRAY/" + name, "page " + name);
    // Sets the age explicitly, so queue order doesn't hang on how fast the files are written: the
    // first page is dated 100 hours back, the second 99 hours 59 minutes.
    auto when = std::filesystem::file_time_type::clock::now() - std::chrono::hours(100) +
                std::chrono::minutes(queued_++);
    // Must come after the write, which would itself set the time to now.
    std::filesystem::last_write_time(g_.site().Host("KVS/OUTTRAY/" + name), when);
  }
  bool Queued(const std::string& name) { return g_.Exists("KVS/OUTTRAY/" + name); }
  GammaSite g_;
  int queued_ = 0;
};

// Three runs over one queue: the first takes A123 with both its pages, the second A124, and the
// third finds only A125P002.TIF, which has no first page, so it reports an empty queue and leaves
// the file.
TEST_F(OuttrayTest, EachRunPrintsAndRemovesTheFirstQueuedFax) {
  Queue("A123P001.TIF");
  Queue("A123P002.TIF");
  Queue("A124P001.TIF");
  Queue("A125P002.TIF");  // no first page: never printed
  RunResult r = g_.Outtray();
  EXPECT_EQ(r.status, 0);
  // The whole list is compared, so a second FAXP start in the same run fails the test as surely as
  // a wrong argument.
  EXPECT_EQ(g_.CallsOf("FAXP.EXE"),
            (std::vector<Words>{{"FAXP.EXE", "-g1", "-m1", "C:\\KVS\\outtray\\A123P001.TIF"}}));
  EXPECT_FALSE(Queued("A123P001.TIF"));
  // Page 2 goes too, although the command line and the removal message name only the first page.
  EXPECT_FALSE(Queued("A123P002.TIF"));
  EXPECT_TRUE(Queued("A124P001.TIF"));
  EXPECT_EQ(r.out, ConsoleLine("OUTTRAY", "Preparing files for printing.") +
                       ConsoleLine("OUTTRAY", "Fax A123P001.TIF has been sent to printer, please wait...") +
                       ConsoleLine("OUTTRAY", "Fax A123P001.TIF has finished printing.") +
                       ConsoleLine("OUTTRAY", "Removing fax file(s) A123P001.TIF please wait...") +
                       ConsoleLine("OUTTRAY", "End execution."));
  // rfind from position 0 can match only at the start, so the text after the version stays free.
  EXPECT_EQ(r.err.rfind("OUTTRAY  - Version 2.3 ", 0), 0u);
  // FAXP's own output lands in the log, which is why the exact console text above doesn't contain
  // it.
  EXPECT_EQ(g_.Read("KVS/CONFILE.LOG"), "faxp prints\n");

  // Drops the first run's recorded call so that the exact comparison below sees the second run
  // alone.
  g_.ClearCalls();
  ASSERT_EQ(g_.Outtray().status, 0);
  EXPECT_EQ(g_.CallsOf("FAXP.EXE"),
            (std::vector<Words>{{"FAXP.EXE", "-g1", "-m1", "C:\\KVS\\outtray\\A124P001.TIF"}}));
  g_.ClearCalls();
  RunResult empty = g_.Outtray();
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(g_.Calls().empty());
  EXPECT_TRUE(Queued("A125P002.TIF"));
  EXPECT_EQ(empty.out, ConsoleLine("OUTTRAY", "No faxes waiting to print in the directory \\OUTTRAY.") +
                           ConsoleLine("OUTTRAY", "End execution."));
}

// The arguments are -g1, then the words of the trimmed first line of FAXP.CMD, then the setup's
// driver text, which is left out when the options already hold an -m word.
TEST_F(OuttrayTest, OptionsFileAndDriverMakeTheArguments) {
  struct Case {
    const char* faxp_cmd;  // nullptr: no FAXP.CMD
    const char* driver;
    Words args;
  };
  // In the first row -m2 displaces the driver's -m1, and -m9 on the second line is ignored. A
  // blank first line counts as no options, even with -x1 below it. The double blank before -z3
  // yields no empty argument, and the long driver text arrives uncut.
  const std::vector<Case> cases = {
      {"  -m2  \r\nsecond line -m9\r\n", "-m1", {"-g1", "-m2"}},
      {nullptr, "-m1", {"-g1", "-m1"}},
      {"   \r\n-x1\r\n", "-m1", {"-g1", "-m1"}},
      {"-x1 -y2  -z3 -q4", "-mLONGDRIVERTEXT", {"-g1", "-x1", "-y2", "-z3", "-q4", "-mLONGDRIVERTEXT"}},
      {"-r1 -s2 -m5 -t3", "-m1", {"-g1", "-r1", "-s2", "-m5", "-t3"}},
  };
  for (const Case& c : cases) {
    // A new site for each row, since a FAXP.CMD left from one row would spoil the next row that
    // expects none.
    GammaSite g;
    tools::SetupConfig setup = GammaSite::DefaultSetup();
    setup.admin.printer_driver = c.driver;
    g.WriteSetup(setup);
    if (c.faxp_cmd) g.Write("KVS/FAXP.CMD", c.faxp_cmd);
    g.Write("KVS/OUTTRAY/A001P001.TIF", "page");
    ASSERT_EQ(g.Outtray().status, 0);
    auto calls = g.CallsOf("FAXP.EXE");
    // Has to stop the test on failure, because calls[0] is read below.
    ASSERT_EQ(calls.size(), 1u);
    Words expected = {"FAXP.EXE"};
    expected.insert(expected.end(), c.args.begin(), c.args.end());
    expected.push_back("C:\\KVS\\outtray\\A001P001.TIF");
    EXPECT_EQ(calls[0], expected) << (c.faxp_cmd ? c.faxp_cmd : "none");
  }
}

// A nonzero status from FAXP is only reported: OUTTRAY still ends with 0 and the fax is gone, so a
// later run won't try it again.
TEST_F(OuttrayTest, FailedPrintStillRemovesThePages) {
  Queue("A200P001.TIF");
  Queue("A200P002.TIF");
  g_.Board("FAXP.RC", "2");
  // /d adds the status and redirection lines checked below; the exact output of a plain run in the
  // first test has none of them.
  RunResult r = g_.Outtray({"/d"});
  EXPECT_EQ(r.status, 0);
  // Searched as one string, so the error line must follow the status text directly.
  EXPECT_NE(r.out.find("Failed running FAXP, status = 2" +
                       ConsoleLine("OUTTRAY", "ERROR: FAXP returned error = 2, check printer status.")),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Redirecting output of \\GAMMA\\FAXP.EXE to CONFILE.LOG\n"), std::string::npos);
  EXPECT_NE(r.out.find("oldstdout handle="), std::string::npos);
  EXPECT_FALSE(Queued("A200P001.TIF"));
  EXPECT_FALSE(Queued("A200P002.TIF"));
}

TEST_F(OuttrayTest, SwitchGKeepsFaxpOutputOnTheConsole) {
  Queue("A300P001.TIF");
  RunResult r = g_.Outtray({"/G"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("faxp prints\n"), std::string::npos);
  EXPECT_FALSE(g_.Exists("KVS/CONFILE.LOG"));
}

TEST_F(OuttrayTest, NoPrinterLeavesTheQueueAlone) {
  tools::SetupConfig setup = GammaSite::DefaultSetup();
  // An empty driver text ends the run before FAXP is started, still with status 0, and the page
  // waits for a later run.
  setup.admin.printer_driver = "";
  g_.WriteSetup(setup);
  Queue("A400P001.TIF");
  RunResult r = g_.Outtray();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ConsoleLine("OUTTRAY", "Cannot find printer configuration, check setup.") +
                       ConsoleLine("OUTTRAY", "End execution."));
  EXPECT_TRUE(Queued("A400P001.TIF"));
  EXPECT_TRUE(g_.Calls().empty());
}

// Here FAXP never starts, unlike a FAXP that runs and fails, so OUTTRAY ends with a nonzero status
// and the page stays queued.
TEST_F(OuttrayTest, MissingOrBrokenFaxpEndsWithItsStatus) {
  Queue("A500P001.TIF");
  g_.RemoveStandIn("FAXP.EXE");
  RunResult missing = g_.Outtray();
  EXPECT_EQ(missing.status, 4);
  EXPECT_NE(missing.err.find("UTIL     - ERROR: Driver \\GAMMA\\FAXP.EXE: "), std::string::npos);
  // The file now exists but can't be executed, so the start itself fails: the status is reported
  // as -1 and OUTTRAY ends with 3 instead of 4.
  g_.Write("GAMMA/FAXP.EXE", "not a program");
  RunResult broken = g_.Outtray();
  EXPECT_EQ(broken.status, 3);
  EXPECT_NE(broken.err.find("ERROR: FAXP returned error = -1, check printer status.: Permission denied\n"),
            std::string::npos)
      << broken.err;
  EXPECT_TRUE(Queued("A500P001.TIF"));
}

TEST(ReadFaxpOptionsTest, ErrorsAndTheTrimmedFirstLine) {
  TempSite site;
  // Filled beforehand to show that a missing file also clears the string.
  std::string options = "old";
  EXPECT_EQ(printtools::ReadFaxpOptions("FAXP.CMD", &options), printtools::kOptionsMissing);
  EXPECT_EQ(options, "");
  site.WriteFile("KVS/FAXP.CMD", "");
  EXPECT_EQ(printtools::ReadFaxpOptions("FAXP.CMD", &options), printtools::kOptionsEmpty);
  // A first line of blanks gives the same result as a file of no length; -m3 on the next line
  // isn't used instead.
  site.WriteFile("KVS/FAXP.CMD", " \t \r\n-m3\r\n");
  EXPECT_EQ(printtools::ReadFaxpOptions("FAXP.CMD", &options), printtools::kOptionsEmpty);
  // Over 300 characters, to show that the line isn't cut; only the outer blanks and the line end
  // go, the inner blanks stay.
  std::string long_line = " -a " + std::string(300, 'x') + " -m7 \r\n";
  site.WriteFile("KVS/FAXP.CMD", long_line);
  EXPECT_EQ(printtools::ReadFaxpOptions("FAXP.CMD", &options), 0);
  EXPECT_EQ(options, "-a " + std::string(300, 'x') + " -m7");
  // A directory of that name exists but can't be read as a file, which is told apart from a
  // missing one.
  site.MakeDir("KVS/DIR.CMD");
  EXPECT_EQ(printtools::ReadFaxpOptions("DIR.CMD", &options), printtools::kOptionsCannotOpen);
}

}  // namespace
}  // namespace faxgate::testing
