// The child program runner against scripted stand-ins in \GAMMA\.
#include "gammalink/child_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/console.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::gammalink {
namespace {

using faxgate::testing::ConsoleLine;
using faxgate::testing::GammaSite;

constexpr const char kEcho[] = "echo \"output of $1\"\nexit 7\n";

class ChildRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsoleForTest();
    SetBanner("Version 2.3", "MAILHUB", " ");
    SetRunnerSettings(RunnerSettings());
    g_.InstallStandIn("ECHO.EXE", kEcho);
  }
  // SetRunnerSettings also clears the flag for a failed start. Without this, the test that ends
  // with BROKEN.EXE would leave later code in the process with a runner that starts nothing.
  void TearDown() override { SetRunnerSettings(RunnerSettings()); }
  GammaSite g_;
};

TEST_F(ChildRunnerTest, RedirectionWordsEndTheArgumentListAndChooseTheFile) {
  struct Case {
    std::vector<std::string> args;
    bool keep;
    std::vector<std::string> passed;
    std::string x_log;    // X.LOG afterwards (it held "old\n")
    std::string confile;  // CONFILE.LOG afterwards (it held "old\n")
  };
  // The first ">" or ">>" ends the arguments: the next word is the file, and what follows, like
  // "more", is dropped. ">>" adds to the old text and ">" replaces it. Without either, CONFILE.LOG
  // takes the output and loses its old text. With keep set, the words are ordinary arguments, so
  // all five are passed and both logs stay as they were.
  const std::vector<Case> cases = {
      {{"-b1", "A.PCX", "A.TIF", ">>", "X.LOG"}, false, {"-b1", "A.PCX", "A.TIF"},
       "old\noutput of -b1\n", "old\n"},
      {{"-b1", ">", "X.LOG", "more"}, false, {"-b1"}, "output of -b1\n", "old\n"},
      {{"-b1", "A.PCX"}, false, {"-b1", "A.PCX"}, "old\n", "output of -b1\n"},
      {{"-b1", "A.PCX", "A.TIF", ">>", "X.LOG"}, true, {"-b1", "A.PCX", "A.TIF", ">>", "X.LOG"},
       "old\n", "old\n"},
  };
  for (const Case& c : cases) {
    // Both logs start with known text in each case, so the checks can tell added, replaced and
    // untouched apart.
    g_.Write("KVS/X.LOG", "old\n");
    g_.Write("KVS/CONFILE.LOG", "old\n");
    g_.ClearCalls();
    RunnerSettings s;
    s.keep_child_output = c.keep;
    SetRunnerSettings(s);
    ::testing::internal::CaptureStdout();
    int status = RunProgram("\\GAMMA\\ECHO.EXE", c.args);
    std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 7);
    auto calls = g_.Calls();
    ASSERT_EQ(calls.size(), 1u);
    // The first recorded word is the program's name. The ASSERT above keeps calls[0] from being
    // read when nothing ran.
    std::vector<std::string> passed(calls[0].begin() + 1, calls[0].end());
    EXPECT_EQ(passed, c.passed);
    EXPECT_EQ(g_.Read("KVS/X.LOG"), c.x_log);
    EXPECT_EQ(g_.Read("KVS/CONFILE.LOG"), c.confile);
    // GoogleTest captures at the file descriptor, so output from a child that inherits it is
    // caught too. It must show up here exactly when keep is set.
    EXPECT_EQ(console.find("output of") != std::string::npos, c.keep) << console;
  }
}

TEST_F(ChildRunnerTest, DiagnosticsUnderDebugAndVerbose) {
  SetDebug(true);
  ::testing::internal::CaptureStdout();
  RunProgram("\\GAMMA\\ECHO.EXE", {"a", ">", "Y.LOG"});
  RunProgram("\\GAMMA\\ECHO.EXE", {"b"});
  std::string out = ::testing::internal::GetCapturedStdout();
  // The child's own text is absent because it went to the log files. The restore message is itself
  // caught on stdout, so the redirection has ended by the time it is printed.
  EXPECT_EQ(out,
            "Redirecting \\GAMMA\\ECHO.EXE > Y.LOG\n"
            "Standard output should be restored now!\n"
            "Redirecting output of \\GAMMA\\ECHO.EXE to CONFILE.LOG\n"
            "Standard output should be restored now!\n");
  SetDebug(false);
  SetVerbose(true);
  ::testing::internal::CaptureStdout();
  RunProgram("\\GAMMA\\ECHO.EXE", {"c"});
  out = ::testing::internal::GetCapturedStdout();
  // rfind from position 0 tests for a prefix. The handle number behind it can vary, so it isn't
  // compared.
  EXPECT_EQ(out.rfind("oldstdout handle=", 0), 0u) << out;
}

TEST_F(ChildRunnerTest, ProgramEndedByASignalHasFailed) {
  // The shell kills itself and so has no exit code of its own. The runner must report that as a
  // failure, here 255, and not as 0.
  g_.InstallStandIn("KILLED.EXE", "kill -KILL $$\n");
  EXPECT_EQ(RunProgram("\\GAMMA\\KILLED.EXE", {}), 255);
}

TEST_F(ChildRunnerTest, MissingProgramReturnsMinusOneAndStartsNothing) {
  ::testing::internal::CaptureStdout();
  int status = RunProgram("\\GAMMA\\NONE.EXE", {"x"});
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, ConsoleLine("MAILHUB", "Can't find program \\GAMMA\\NONE.EXE\n"));
  EXPECT_TRUE(g_.Calls().empty());
  // The program is looked for before output is redirected, so a missing one doesn't create
  // CONFILE.LOG.
  EXPECT_FALSE(g_.Exists("KVS/CONFILE.LOG"));

  RunnerSettings quiet;
  // Turns off the message alone; the caller still gets -1.
  quiet.report_missing = false;
  SetRunnerSettings(quiet);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunProgram("\\GAMMA\\NONE.EXE", {}), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ChildRunnerTest, ProgramThatCannotBeStartedStopsEveryLaterStart) {
  g_.Write("GAMMA/BROKEN.EXE", "not a program");  // no run bit
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunProgram("\\GAMMA\\BROKEN.EXE", {}), -1);
  // The text on stderr is the prefix from the settings followed by the system's error text;
  // "ERROR: " is the default prefix.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("ERROR: Permission denied\n", 0), 0u);
  // The flag outlasts the failed call. ECHO.EXE below can be run and would return 7, yet it gets
  // -1 and leaves no recorded call.
  EXPECT_TRUE(ProgramStartFailed());
  // The run is to end: nothing more is started.
  EXPECT_EQ(RunProgram("\\GAMMA\\ECHO.EXE", {"x"}), -1);
  EXPECT_TRUE(g_.Calls().empty());

  RunnerSettings s;
  s.start_failure_prefix = "ERROR: FAXP returned error = -1, check printer status.: ";
  SetRunnerSettings(s);
  // New settings clear the flag, so a caller has to ask for it before changing them. Were it still
  // set, the next call would return without trying BROKEN.EXE and without the message checked
  // below.
  EXPECT_FALSE(ProgramStartFailed());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunProgram("\\GAMMA\\BROKEN.EXE", {}), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind(
                "ERROR: FAXP returned error = -1, check printer status.: Permission denied\n", 0),
            0u);
}

TEST_F(ChildRunnerTest, GclStatusComesFromTheErrorCodeLog) {
  struct Case {
    const char* rc;
    const char* errcode;  // nullptr: no ERRCODE.LOG
    int status;
    const char* earlier = nullptr;  // the ERRCODE.LOG an earlier run left
  };
  // Exit code 0 is success whatever the log says. Otherwise the number after "Current status:"
  // replaces the exit code, with or without a blank before it: code 1 with 3912 in the log gives
  // 3912. With no log, no key, no number or one too large (4294967296 is 2 to the power 32), the
  // exit code itself stands.
  const Case cases[] = {
      {"0", "Current status: 3912\n", 0},
      {"1", "Board log\nCurrent status: 3912\nmore\n", 3912},
      {"254", "x Current status:3220 y\n", 3220},
      {"1", nullptr, 1},
      {"1", "no key here\n", 1},
      {"255", "Current status: none\n", 255},
      {"254", "Current status: 4294967296\n", 254},
      // The interpreter failed before its script made a log.
      {"1", nullptr, 1, "Current status: 3912\n"},
      {"0", nullptr, 0, "Current status: 3912\n"},
  };
  for (const Case& c : cases) {
    g_.Board("GCL.RC", c.rc);
    // Clears what the previous case left. The result is ignored, since the file may not be there.
    std::remove(g_.site().Host("BOARD/GCL.ERRCODE").c_str());
    std::remove(g_.site().Host("KVS/ERRCODE.LOG").c_str());
    if (c.errcode) g_.Board("GCL.ERRCODE", c.errcode);
    if (c.earlier) g_.Write("KVS/ERRCODE.LOG", c.earlier);
    g_.Write("KVS/SUBMIT.CMD", "EXIT\n");
    ::testing::internal::CaptureStdout();
    int status = RunGcl("SUBMIT.CMD");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, c.status) << c.rc;
    if (c.status == 0) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(out, ConsoleLine("MAILHUB", "Unexpected exit status " + std::to_string(c.status) +
                                                " with SUBMIT.CMD\n"));
    }
    // Nine runs in a row still leave one line, so a run starts this log anew and doesn't add to
    // it.
    EXPECT_EQ(g_.Read("KVS/GCLTALK.LOG"), "gcl talks\n");
    // In the last two cases the old log must be gone after the run. Were it kept, exit code 1
    // would be reported as an earlier run's 3912.
    EXPECT_EQ(g_.Exists("KVS/ERRCODE.LOG"), c.errcode != nullptr) << c.rc;
  }
  auto calls = g_.CallsOf("GCL.EXE");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], (std::vector<std::string>{"GCL.EXE", "SUBMIT.CMD"}));
}

TEST_F(ChildRunnerTest, SearchFileFindsTheFirstLineHoldingTheKey) {
  g_.Write("KVS/L.TXT", "first\r\nthe Current status: 42\r\nCurrent status: 7\r\n");
  dos::StreamPtr in = dos::Stream::Open("L.TXT", "rt");
  ASSERT_TRUE(in);
  std::string line;
  size_t at = 0;
  // The search goes on from the stream's position, so a repeated call finds the next match and,
  // after the last, gives -1. The line comes back without its line end. The position is just past
  // the key, here 4 + 15 = 19, so the blank before 42 is still there and the caller has to allow
  // for it.
  ASSERT_EQ(SearchFile(*in, "Current status:", &line, &at), 0);
  EXPECT_EQ(line, "the Current status: 42");
  EXPECT_EQ(line.substr(at), " 42");
  ASSERT_EQ(SearchFile(*in, "Current status:", &line, &at), 0);
  EXPECT_EQ(line, "Current status: 7");
  EXPECT_EQ(SearchFile(*in, "Current status:", &line, &at), -1);
}

TEST_F(ChildRunnerTest, CleanupDeletesEveryFileOfEachFaxNumberAndTheList) {
  // F003P002.TIF and F003P001.PCX aren't in the list below, but they share a fax number with a
  // listed page and go with it. F030 has the same digits as F003 in another order and must stay.
  for (const char* f : {"F003P001.TIF", "F003P002.TIF", "F003P001.PCX", "F004P001.TIF",
                        "F005P001.TIF", "F030P001.TIF"}) {
    g_.Write(std::string("KVS/OUTGOING/") + f, "x");
  }
  // Blanks pad the names before the line end and have to be cut off before a name is used.
  g_.Write("KVS/OUTGOING/WP000001.LST",
           "C:\\KVS\\OUTGOING\\F003P001.TIF              \r\n"
           "C:\\KVS\\OUTGOING\\F004P001.TIF              \r\n");
  EXPECT_EQ(CleanupJobFiles("C:\\KVS\\OUTGOING\\WP000001.LST"), 0);
  for (const char* f : {"F003P001.TIF", "F003P002.TIF", "F003P001.PCX", "F004P001.TIF", "WP000001.LST"}) {
    EXPECT_FALSE(g_.Exists(std::string("KVS/OUTGOING/") + f)) << f;
  }
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/F005P001.TIF"));
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/F030P001.TIF"));
  // The first cleanup removed the list too, so a second one finds nothing to read and reports -1.
  EXPECT_EQ(CleanupJobFiles("C:\\KVS\\OUTGOING\\WP000001.LST"), -1);
}

TEST_F(ChildRunnerTest, CleanupTouchesNothingOutsideOutgoing) {
  g_.Write("KVS/SETUP/KEEP.TIF", "x");
  g_.Write("KVS/INCOMING/A001P001.DCX", "x");
  g_.Write("KVS/OUTGOING/F001P001.TIF", "x");
  // The first two lines lead out of OUTGOING, the second by a ".." step, so comparing the start of
  // the path isn't enough. The third names another drive. The last is to be followed: in lower
  // case and with a "." step it still means F001P001.TIF.
  g_.Write("KVS/OUTGOING/WP000002.LST",
           "C:\\KVS\\SETUP\\KEEP.TIF \r\n"
           "C:\\KVS\\OUTGOING\\..\\INCOMING\\A001P001.DCX \r\n"
           "D:\\KVS\\OUTGOING\\F001P001.TIF \r\n"
           "c:\\kvs\\outgoing\\.\\f001p001.tif \r\n");
  ::testing::internal::CaptureStdout();
  // Lines that are left alone don't fail the cleanup: it returns 0 and deletes the list as well.
  // The list may be named by a relative path as well as by a full one.
  EXPECT_EQ(CleanupJobFiles("OUTGOING\\WP000002.LST"), 0);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g_.Exists("KVS/SETUP/KEEP.TIF"));
  EXPECT_TRUE(g_.Exists("KVS/INCOMING/A001P001.DCX"));
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F001P001.TIF"));
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/WP000002.LST"));
  EXPECT_NE(out.find(ConsoleLine("MAILHUB", "Page file C:\\KVS\\SETUP\\KEEP.TIF is not in OUTGOING, left alone")),
            std::string::npos)
      << out;

  // A line that is a wildcard pattern names no page file of a fax.
  for (const char* f : {"F001P001.TIF", "F002P001.TIF", "F002P002.TIF", "OTHER.TIF"}) {
    g_.Write(std::string("KVS/OUTGOING/") + f, "x");
  }
  // The first pattern would take the whole folder, and the second would take F002P001.TIF along
  // with F001P001.TIF. Both are skipped, while the plain name behind them is still handled.
  g_.Write("KVS/OUTGOING/WP000003.LST",
           "C:\\KVS\\OUTGOING\\*.* \r\n"
           "C:\\KVS\\OUTGOING\\F00?P001.TIF \r\n"
           "C:\\KVS\\OUTGOING\\F001P001.TIF \r\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CleanupJobFiles("OUTGOING\\WP000003.LST"), 0);
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F001P001.TIF"));
  for (const char* f : {"F002P001.TIF", "F002P002.TIF", "OTHER.TIF"}) {
    EXPECT_TRUE(g_.Exists(std::string("KVS/OUTGOING/") + f)) << f;
  }
  EXPECT_NE(out.find(ConsoleLine("MAILHUB", "Page file C:\\KVS\\OUTGOING\\*.* is no file name, left alone")),
            std::string::npos)
      << out;

  // A name that is no fax page would widen into other jobs' files: the
  // page list of a waiting job, say.
  g_.Write("KVS/OUTGOING/WP000005.LST", "x");
  g_.Write("KVS/OUTGOING/F005P001.TIF", "x");
  // Cleanup deletes by fax number and not by single name, so lying in OUTGOING isn't enough: the
  // name must have the form of a fax page. The line after the refused one is still handled.
  g_.Write("KVS/OUTGOING/WP000004.LST",
           "C:\\KVS\\OUTGOING\\WP000005.LST \r\n"
           "C:\\KVS\\OUTGOING\\F005P001.TIF \r\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CleanupJobFiles("OUTGOING\\WP000004.LST"), 0);
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/WP000005.LST"));
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F005P001.TIF"));
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/WP000004.LST"));
  EXPECT_NE(out.find(ConsoleLine("MAILHUB",
                                 "Page file C:\\KVS\\OUTGOING\\WP000005.LST is no page of a fax, left alone")),
            std::string::npos)
      << out;

  // A job file elsewhere is not even read.
  g_.Write("KVS/SETUP/JOB.LST", "C:\\KVS\\OUTGOING\\F009P001.TIF \r\n");
  // The page named in that list; had the list been followed, it would be gone.
  g_.Write("KVS/OUTGOING/F009P001.TIF", "x");
  ::testing::internal::CaptureStdout();
  // A bad line inside a list is skipped with result 0, but a job file in the wrong folder fails
  // the call with -1 and is itself kept.
  EXPECT_EQ(CleanupJobFiles("C:\\KVS\\SETUP\\JOB.LST"), -1);
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(g_.Exists("KVS/SETUP/JOB.LST"));
  EXPECT_TRUE(g_.Exists("KVS/OUTGOING/F009P001.TIF"));
  EXPECT_EQ(out, ConsoleLine("MAILHUB", "Job file C:\\KVS\\SETUP\\JOB.LST is not in OUTGOING, left alone"));
}

// 0 means found and -1 not found, so the result can't serve as a truth value. "Fax2" is second in
// the list and also gives 0, so it is no index either. The whole name has to match: "FA" isn't
// accepted as the start of FAX, and an empty list gives -1.
TEST_F(ChildRunnerTest, IsInListIgnoresCase) {
  const std::vector<std::string> names = {"FAX", "FAX2"};
  EXPECT_EQ(IsInList(names, "fax"), 0);
  EXPECT_EQ(IsInList(names, "Fax2"), 0);
  EXPECT_EQ(IsInList(names, "FAX3"), -1);
  EXPECT_EQ(IsInList(names, "FA"), -1);
  EXPECT_EQ(IsInList({}, "FAX"), -1);
}

}  // namespace
}  // namespace faxgate::gammalink
