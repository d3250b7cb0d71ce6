/*
 * Checks the console routines by capturing the process's standard streams and comparing them byte
 * for byte: messages, plain lines, debug and verbose text are expected on stdout, the banner on
 * stderr. The tag, the notice switch and the debug and verbose switches outlive a call, so the
 * fixture resets them around each test and the table loops reset them again between rows. A
 * capture has to start before the call under test and be collected once after it.
 */
#include "lib/console.h"

#include <gtest/gtest.h>

#include <string>

namespace faxgate {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConsoleForTest(); }
  void TearDown() override { ResetConsoleForTest(); }

  static std::string Banner() {
    CaptureStderr();
    PrintBanner();
    return GetCapturedStderr();
  }
};

TEST_F(ConsoleTest, ShowMessagePadsTagAndText) {
  SetBanner("Version 2.3", "MAILHUB", " ");
  CaptureStdout();
  ShowMessage("End execution.");
  ShowMessage("");
  ShowMessage(std::string(80, 'x'));  // a long text is not cut
  ShowMessagef("Submitted to fax process as event %d on %s", 7, "5 March");
  std::string out = GetCapturedStdout();
  // The tag is padded to 8 columns before " - " and the text to 68, so the 14 characters of "End
  // execution." are followed by 54 blanks. An empty text still gives a full-width line.
  EXPECT_EQ(out,
            "MAILHUB  - End execution." + std::string(68 - 14, ' ') + "\n" +
            "MAILHUB  - " + std::string(68, ' ') + "\n" +
            "MAILHUB  - " + std::string(80, 'x') + "\n" +
            "MAILHUB  - Submitted to fax process as event 7 on 5 March" +
            std::string(68 - 46, ' ') + "\n");
}

TEST_F(ConsoleTest, ShowMessagefTakesLongTexts) {
  SetBanner("V", "SHEETOUT", " ");
  // With "|42" this makes 603 characters, so a formatter with a small fixed buffer would lose the
  // tail.
  std::string long_text(600, 'n');
  CaptureStdout();
  ShowMessagef("%s|%d", long_text.c_str(), 42);
  EXPECT_EQ(GetCapturedStdout(), "SHEETOUT - " + long_text + "|42\n");
}

TEST_F(ConsoleTest, SetBannerBoundsItsFields) {
  SetBanner("Version 2.3 of a long name", "ABCDEFGHIJKL", "EDITION-TEXT-THAT-IS-LONG");
  // The tag keeps 9 characters, one more than its padded width.
  EXPECT_EQ(BannerTag(), "ABCDEFGHI");
  // version and edition are printed with at most 15 characters each
  EXPECT_EQ(Banner(), "ABCDEFGHI - Version 2.3 of EDITION-TEXT-TH " + std::string(kProductNotice) + "\n");
}

TEST_F(ConsoleTest, BannerLines) {
  struct Case {
    bool set_banner;
    bool suppressed;
    std::string expected;
  };
  const std::string notice = std::string(" ") + kProductNotice;
  // Suppressing the notice also drops the blank before it, while the blank edition stays after the
  // version. Without SetBanner there is neither a tag nor a dash.
  const Case cases[] = {
      {true, false, "OUTTRAY  - Version 2.3 " + notice + "\n"},
      {true, true, "OUTTRAY  - Version 2.3 \n"},
      {false, false, notice + "\n"},
      {false, true, "\n"},
  };
  for (const Case& c : cases) {
    ResetConsoleForTest();
    if (c.set_banner) SetBanner("Version 2.3", "OUTTRAY", " ");
    SetNoticeSuppressed(c.suppressed);
    EXPECT_EQ(Banner(), c.expected) << c.set_banner << c.suppressed;
  }
}

TEST_F(ConsoleTest, ShowLineAddsALineBreak) {
  CaptureStdout();
  ShowLine("plain text");
  ShowLine("");
  EXPECT_EQ(GetCapturedStdout(), "plain text\n\n");
}

TEST_F(ConsoleTest, DebugAndVerboseFollowTheirSwitches) {
  struct Case {
    bool debug;
    bool verbose;
    std::string expected;
  };
  const Case cases[] = {
      {false, false, ""},
      {true, false, "d=1\n"},
      {false, true, "v=2\n"},
      {true, true, "d=1\nv=2\n"},
  };
  for (const Case& c : cases) {
    ResetConsoleForTest();
    SetDebug(c.debug);
    SetVerbose(c.verbose);
    EXPECT_EQ(DebugOn(), c.debug);
    EXPECT_EQ(VerboseOn(), c.verbose);
    CaptureStdout();
    // The format carries its own line break, because Debug and Verbose add none.
    Debug("d=%d\n", 1);
    Verbose("v=%d\n", 2);
    EXPECT_EQ(GetCapturedStdout(), c.expected) << c.debug << c.verbose;
  }
}

TEST_F(ConsoleTest, ResetForgetsEverything) {
  SetBanner("Version 2.3", "MAILHUB", " ");
  SetNoticeSuppressed(true);
  SetDebug(true);
  SetVerbose(true);
  ResetConsoleForTest();
  EXPECT_EQ(BannerTag(), "");
  EXPECT_FALSE(DebugOn());
  EXPECT_FALSE(VerboseOn());
  EXPECT_EQ(Banner(), std::string(" ") + kProductNotice + "\n");
}

}  // namespace
}  // namespace faxgate
