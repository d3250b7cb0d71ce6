// Starting board programs: the completion word, keys typed before, the
// debug line and a program that cannot be started.
#include "cfax/board_runner.h"

#include <gtest/gtest.h>

#include "dos/keyboard.h"
#include "lib/console.h"
#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::cfax::RunBoardProgram;
using faxgate::testing::CfaxSite;

// The tests put a small shell script in place of a board program, start it with RunBoardProgram
// and look at the returned word, the arguments, the waiting keys or the printed text. The CfaxSite
// must exist before Script is called, and its constructor also restores the default action of
// SIGINT, without which an ignored signal would pass on to the script.
TEST(BoardRunnerTest, ResultIsTheCompletionWord) {
  // A normal end gives the exit status, 0 to 255. An end by signal counts in the high byte: 1 *
  // 256 for INT, 2 * 256 for TERM. The "exit 3" is reached only if the signal did not stop the
  // script.
  const struct {
    const char* body;
    int word;
  } cases[] = {
      {"exit 0\n", 0},
      {"exit 7\n", 7},
      {"exit 255\n", 255},
      {"kill -INT $$\nexit 3\n", 256},
      {"kill -TERM $$\nexit 3\n", 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    CfaxSite site;
    site.Script("CFAX/TOOL.EXE", c.body);
    EXPECT_EQ(RunBoardProgram("\\CFAX\\TOOL.EXE", {}), c.word);
  }
}

TEST(BoardRunnerTest, ArgumentsPassAsSeparateWords) {
  CfaxSite site;
  site.Script("CFAX/TOOL.EXE", "for a in \"$@\"; do printf '[%s]' \"$a\" >> \"$B/ARGS\"; done\n");
  ASSERT_EQ(RunBoardProgram("\\CFAX\\TOOL.EXE", {"\\CFAX\\TMP~FILE.$$$", "/t", "", "a b"}), 0);
  // The brackets keep the empty argument and the one with a space visible; $$$ and the backslashes
  // must arrive unexpanded.
  EXPECT_EQ(site.site().ReadFile("CFAX/ARGS"), "[\\CFAX\\TMP~FILE.$$$][/t][][a b]");
}

TEST(BoardRunnerTest, KeysTypedBeforeAreDiscarded) {
  CfaxSite site;
  site.Script("CFAX/TOOL.EXE", "exit 0\n");
  int keys = 3;
  dos::SetKeySourceForTest(
      dos::KeySource{[&] { return keys > 0; }, [&] { return keys > 0 ? (--keys, 'y') : -1; }});
  EXPECT_EQ(RunBoardProgram("\\CFAX\\TOOL.EXE", {}), 0);
  // The key source refers to the local counter, so it has to go before the counter does.
  dos::SetKeySourceForTest(std::nullopt);
  EXPECT_EQ(keys, 0);
}

TEST(BoardRunnerTest, DebugShowsTheCommandLine) {
  CfaxSite site;
  site.Script("CFAX/TOOL.EXE", "exit 0\n");
  faxgate::SetDebug(true);
  ::testing::internal::CaptureStdout();
  RunBoardProgram("\\CFAX\\TOOL.EXE", {"A", "/s"});
  std::string out = ::testing::internal::GetCapturedStdout();
  faxgate::SetDebug(false);
  // Each word is followed by a space, the last one too.
  EXPECT_EQ(out, "Spawning \\CFAX\\TOOL.EXE A /s \n");
  ::testing::internal::CaptureStdout();
  RunBoardProgram("\\CFAX\\TOOL.EXE", {"A"});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(BoardRunnerTest, ProgramThatCannotStartGivesMinusOne) {
  CfaxSite site;
  site.site().WriteFile("CFAX/DATA.EXE", "not a program");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunBoardProgram("\\CFAX\\NONE.EXE", {}), -1);
  EXPECT_EQ(RunBoardProgram("\\CFAX\\DATA.EXE", {}), -1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("MAILHUB  - ERROR: No such file or directory\n", 0), 0u) << err;
  // The leading newline makes this match a second error line, the one for DATA.EXE, which exists
  // but is no program.
  EXPECT_NE(err.find("\nMAILHUB  - ERROR: "), std::string::npos) << err;
}

}  // namespace
