/*
 * Starts real programs through dos::RunProgram and checks what they receive, how their end is
 * reported and what the caller keeps afterwards. The programs are shell scripts written into a
 * temporary site, or this test binary itself, which records its arguments when an environment
 * variable is set. The return value tells whether a program could be started, with the reason in
 * errno, while ProgramResult tells how it ended. The last test replaces the starting step with a
 * fake and then brings the real one back.
 */
#include "dos/process.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dos/stdout_redirect.h"
#include "tests/support/temp_site.h"

namespace {

// When this test program is started with FAXGATE_TEST_ARGV_OUT set, it is the
// stand-in of a native board program: it writes its whole argument vector,
// argv[0] included, NUL-separated to that file and ends before any test runs.
__attribute__((constructor)) void ActAsArgvRecorder() {
  // In an ordinary run the variable is not set, so this returns at once and the tests go ahead.
  const char* out = getenv("FAXGATE_TEST_ARGV_OUT");
  if (!out) return;
  // Here each argument is ended by a NUL, so empty arguments and blanks stay distinguishable.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  // The temporary stream is destroyed at the end of this statement, which writes the file out;
  // _exit below would not flush it.
  std::ofstream(out, std::ios::binary) << s.str();
  _exit(0);
}

// A part counts only once its separator is seen: "a", NUL, NUL gives "a" and an empty part, which
// keeps the empty argument. Text after the last separator is not returned.
std::vector<std::string> SplitAt(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return parts;
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The signal cases need the default break action in the child, whatever
    // the test runner was started with.
    signal(SIGINT, SIG_DFL);
  }
  // Runs even after a failed ASSERT, so the variable cannot turn this binary into a recorder in a
  // later test.
  void TearDown() override { unsetenv("FAXGATE_TEST_ARGV_OUT"); }

  // A "#!/bin/sh" program at relative (from the drive root).
  void Script(const std::string& relative, const std::string& body, mode_t mode = 0755) {
    site_.WriteFile(relative, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(site_.Host(relative).c_str(), mode), 0);
  }

  std::string Cwd() {
    char buf[4096];
    return getcwd(buf, sizeof buf) ? buf : "";
  }

  faxgate::testing::TempSite site_;
};

// Each of these but the plain ones would be split, expanded, redirected or dropped if a shell
// command line were built from them. None may contain a newline, because the script test separates
// its output at newlines.
const std::vector<std::string> kAwkwardArgs = {
    "plain",  "two words", "\"quoted\"", "it's",  "a;b",  "$HOME", ">",
    ">>",     "X.LOG",     "*.TIF",      "C:\\KVS\\OUTGOING\\F001P001.TIF",
    "",       "-u\"PALLEX\"", "tab\there", "back`tick`",
};

TEST_F(ProcessTest, NativeProgramGetsItsDosNameAsArgv0AndArgumentsVerbatim) {
  char self[4096];
  // readlink adds no ending NUL, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  site_.MakeDir("GAMMA");
  // The link lets this binary be started under a DOS name; it is stored in capitals and called in
  // small letters.
  ASSERT_EQ(symlink(self, site_.Host("GAMMA/FAXC.EXE").c_str()), 0);
  std::string out = site_.Host("ARGV.BIN");
  setenv("FAXGATE_TEST_ARGV_OUT", out.c_str(), 1);

  // The name is found ignoring case, and passed on as the caller wrote it.
  dos::ProgramResult result;
  ASSERT_EQ(dos::RunProgram("\\gamma\\faxc.exe", kAwkwardArgs, &result), 0);
  EXPECT_EQ(result.exit_status, 0);

  std::vector<std::string> expected = {"\\gamma\\faxc.exe"};
  expected.insert(expected.end(), kAwkwardArgs.begin(), kAwkwardArgs.end());
  EXPECT_EQ(SplitAt(site_.ReadFile("ARGV.BIN"), '\0'), expected);
}

TEST_F(ProcessTest, ScriptGetsArgumentsVerbatim) {
  // The quoted "$@" keeps the arguments apart. "../ARGS.TXT" reaches the drive root because the
  // script runs in the caller's folder, one level below it.
  Script("GAMMA/FAKE.EXE", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ../ARGS.TXT\n");
  dos::ProgramResult result;
  ASSERT_EQ(dos::RunProgram("C:\\GAMMA\\FAKE.EXE", kAwkwardArgs, &result), 0);
  EXPECT_EQ(SplitAt(site_.ReadFile("ARGS.TXT"), '\n'), kAwkwardArgs);
}

TEST_F(ProcessTest, ExitStatusAndCompletionWord) {
  struct Case {
    const char* body;
    int exit_status;
    int termination;
    int completion_word;
  };
  // The exit status fills the low byte, so 255 stays 255; a break adds 256 and another ending
  // signal 512. In the signal cases "exit 9" follows the kill, so a 9 would show that the signal
  // had not ended the script.
  const Case cases[] = {
      {"exit 0\n", 0, dos::kEndedNormally, 0},
      {"exit 7\n", 7, dos::kEndedNormally, 7},
      {"exit 150\n", 150, dos::kEndedNormally, 150},
      {"exit 255\n", 255, dos::kEndedNormally, 255},
      {"kill -INT $$\nexit 9\n", 0, dos::kEndedByBreak, 256},
      {"kill -TERM $$\nexit 9\n", 0, dos::kEndedBySignal, 512},
      {"kill -KILL $$\nexit 9\n", 0, dos::kEndedBySignal, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Script("CFAX/CFAXSEND.EXE", c.body);
    dos::ProgramResult result;
    // No case expects -5, so even a status of 0 must have been stored by RunProgram.
    result.exit_status = -5;
    ASSERT_EQ(dos::RunProgram("\\CFAX\\CFAXSEND.EXE", {"JOB", "5551234"}, &result), 0);
    EXPECT_EQ(result.exit_status, c.exit_status);
    EXPECT_EQ(result.termination, c.termination);
    EXPECT_EQ(result.completion_word(), c.completion_word);
  }
}

TEST_F(ProcessTest, BreakKeyDuringTheProgramStopsOnlyTheProgram) {
  // The break key reaches the whole foreground group; here the program sends
  // it to its caller, which must go on and get its own action back.
  struct sigaction before;
  // With no new action given, sigaction only reports the current one.
  ASSERT_EQ(sigaction(SIGINT, nullptr, &before), 0);
  // $PPID is this test process, whose SIGINT action is the default one. Unless RunProgram holds
  // the break off while it waits, the signal would end the whole test run.
  Script("GAMMA/GCL.EXE", "kill -INT $PPID\nexit 3\n");
  dos::ProgramResult result;
  ASSERT_EQ(dos::RunProgram("\\GAMMA\\GCL.EXE", {}, &result), 0);
  EXPECT_EQ(result.completion_word(), 3);
  struct sigaction after;
  ASSERT_EQ(sigaction(SIGINT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(ProcessTest, ProgramThatCannotBeStarted) {
  struct Case {
    const char* what;
    const char* content;  // nullptr: a directory
    mode_t mode;
    int error;
  };
  // A missing interpreter is expected as ENOEXEC, although the system's own exec call reports
  // ENOENT for it. That keeps it apart from a program that is not there at all.
  const Case cases[] = {
      {"no run bit", "#!/bin/sh\nexit 0\n", 0644, EACCES},
      {"text, not a program", "just some words\n", 0755, ENOEXEC},
      {"empty file", "", 0755, ENOEXEC},
      {"interpreter missing", "#!/nonexistent/interpreter\n", 0755, ENOEXEC},
      {"a directory", nullptr, 0755, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string rel = "GAMMA/BAD.EXE";
    std::string host = site_.Host(rel);
    // The case before may have left a file or a folder under this name. The results are ignored
    // because in the first round there is nothing to remove.
    std::remove(host.c_str());
    rmdir(host.c_str());
    if (c.content) {
      site_.WriteFile(rel, c.content);
    } else {
      site_.MakeDir(rel);
    }
    ASSERT_EQ(chmod(host.c_str(), c.mode), 0);
    dos::ProgramResult result;
    errno = 0;
    EXPECT_EQ(dos::RunProgram("\\GAMMA\\BAD.EXE", {"x"}, &result), -1);
    EXPECT_EQ(errno, c.error);
  }
}

TEST_F(ProcessTest, MissingProgram) {
  Script("GAMMA/FAKE.EXE", "exit 0\n");
  // The system reports ENOTDIR when a file stands where a folder should be; here all four paths
  // must come back as the same ENOENT.
  const char* const paths[] = {
      "\\GAMMA\\NONE.EXE",
      "\\NODIR\\GCL.EXE",
      "\\GAMMA\\FAKE.EXE\\GCL.EXE",  // a file where a directory should be
      "Q:\\GAMMA\\GCL.EXE",         // a drive that is not there
  };
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    dos::ProgramResult result;
    errno = 0;
    EXPECT_EQ(dos::RunProgram(path, {}, &result), -1);
    EXPECT_EQ(errno, ENOENT);
  }
}

TEST_F(ProcessTest, RunsInCallersDirectoryWithCallersEnvironment) {
  site_.MakeDir("KVS/OUTGOING");
  ASSERT_EQ(chdir(site_.Host("KVS/OUTGOING").c_str()), 0);
  // A full host path, so the script can write its findings without relying on the folder that is
  // being tested.
  std::string out = site_.Host("PROBE.TXT");
  setenv("FAXGATE_PROBE_OUT", out.c_str(), 1);
  setenv("FAXGATE_PROBE", "value with blanks", 1);
  Script("CFAX/CONVERT.EXE", "pwd -P > \"$FAXGATE_PROBE_OUT\"\n"
                             "printf '%s\\n' \"$FAXGATE_PROBE\" >> \"$FAXGATE_PROBE_OUT\"\n");
  dos::ProgramResult result;
  ASSERT_EQ(dos::RunProgram("\\CFAX\\CONVERT.EXE", {}, &result), 0);
  // "pwd -P" and getcwd both give the path with links resolved, so they agree even if the
  // temporary folder is reached through a link.
  EXPECT_EQ(site_.ReadFile("PROBE.TXT"), Cwd() + "\nvalue with blanks\n");
  unsetenv("FAXGATE_PROBE_OUT");
  unsetenv("FAXGATE_PROBE");
}

// Identity of the file behind a descriptor.
std::pair<dev_t, ino_t> FileOf(int fd) {
  // Device and inode together identify a file, so two descriptors compare equal when they lead to
  // the same one, whatever their numbers.
  struct stat st = {};
  fstat(fd, &st);
  return {st.st_dev, st.st_ino};
}

TEST_F(ProcessTest, ChildWritesWhereStdoutIsRedirectedAndStdoutComesBack) {
  // Standard output goes to a file of the test first, so that what reaches
  // the "console" can be checked too.
  int console = open(site_.Host("CONSOLE.TXT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(console, 0);
  // Text still buffered for the real output must leave before descriptor 1 is switched, or it
  // would end up in CONSOLE.TXT.
  std::fflush(stdout);
  int original = dup(1);
  ASSERT_GE(original, 0);
  ASSERT_EQ(dup2(console, 1), 1);
  close(console);
  auto console_file = FileOf(1);

  Script("GAMMA/FAXC.EXE", "echo child line\n");
  std::printf("before, ");  // still in the C buffer when the redirection starts
  int saved = dos::SaveStdout();
  ASSERT_GE(saved, 0);
  int log = open(site_.Host("KVS/CONFILE.LOG").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(log, 0);
  ASSERT_EQ(dos::RedirectStdout(log), 0);
  // Descriptor 1 now refers to the log by itself, so this one is no longer needed.
  close(log);
  std::printf("parent line\n");  // buffered; must land before the child's
  dos::ProgramResult result;
  int rc = dos::RunProgram("\\GAMMA\\FAXC.EXE", {}, &result);
  // Still goes to the log, after the child's line, since both write through the same open file and
  // share its position.
  std::printf("parent after\n");
  ASSERT_EQ(dos::RestoreStdout(saved), 0);
  // Only noted here and checked further down, once the real output is back, so that a failure
  // report does not go into the test's own files.
  bool back = FileOf(1) == console_file;
  std::printf("after\n");
  std::fflush(stdout);
  dup2(original, 1);
  close(original);

  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(back);
  EXPECT_EQ(fcntl(saved, F_GETFD), -1) << "the saved handle is closed";
  EXPECT_EQ(site_.ReadFile("KVS/CONFILE.LOG"), "parent line\nchild line\nparent after\n");
  EXPECT_EQ(site_.ReadFile("CONSOLE.TXT"), "before, after\n");
}

TEST_F(ProcessTest, FakeRunnerReplacesTheStart) {
  std::string seen_program;
  std::vector<std::string> seen_args;
  // The fake holds references to the two locals above, so it has to be removed before this test
  // returns.
  dos::SetProgramRunnerForTest([&](std::string_view program, const std::vector<std::string>& args,
                                   dos::ProgramResult* result) {
    seen_program = std::string(program);
    seen_args = args;
    result->exit_status = 6;
    return 0;
  });
  dos::ProgramResult result;
  EXPECT_EQ(dos::RunProgram("\\CFAX\\CFAXSEND.EXE", {"JOB", "123"}, &result), 0);
  EXPECT_EQ(seen_program, "\\CFAX\\CFAXSEND.EXE");
  EXPECT_EQ(seen_args, (std::vector<std::string>{"JOB", "123"}));
  EXPECT_EQ(result.completion_word(), 6);

  dos::SetProgramRunnerForTest(nullptr);
  errno = 0;
  // With the fake gone the real start looks for the program, and this site has none under that
  // name.
  EXPECT_EQ(dos::RunProgram("\\CFAX\\CFAXSEND.EXE", {"JOB", "123"}, &result), -1);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
