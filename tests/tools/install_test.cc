// `cmake --install` puts every program and its manual page under a prefix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"

namespace {

using faxgate::testing::RunShellCommand;
using faxgate::testing::ShellQuote;
using faxgate::testing::TempSite;

// groff reads the page without a warning.
void CheckRenders(const TempSite& site, const std::string& page, bool have_groff) {
  // A machine without groff skips the rendering check instead of failing it; the other checks on
  // the page still run.
  if (!have_groff) return;
  // With -z groff throws the formatted output away and -ww turns on its warnings, so anything on
  // stderr is a complaint about the page.
  auto g = RunShellCommand(site, "groff -man -Tutf8 -ww -z " + ShellQuote(site.Host(page)));
  EXPECT_EQ(g.status, 0) << page;
  EXPECT_EQ(g.err, "") << page;
}

TEST(InstallTest, EveryProgramComesWithItsManualPage) {
  TempSite site;
  const std::string prefix = site.Host("prefix");
  // cmake --install wants the top of the build tree, taken here as the directory above
  // FAXGATE_BIN_DIR.
  const std::string build = std::filesystem::path(FAXGATE_BIN_DIR).parent_path().string();
  auto r = RunShellCommand(site, "cmake --install " + ShellQuote(build) + " --prefix " +
                                     ShellQuote(prefix));
  ASSERT_EQ(r.status, 0) << r.err;
  // Asked once, before the loop, as the answer is the same for each page.
  const bool have_groff = std::system("command -v groff >/dev/null 2>&1") == 0;
  for (const char* program : {"mailhub-gammalink", "mailhub-cfax", "outtray", "sheetout",
                              "flipset", "faxgate-setup", "faxgate-list", "faxgate-watchdog",
                              "gammalink-board", "cfax-board", "faxgate-run", "faxgate-site",
                              "faxgate-view", "faxgate-web", "faxgate-modem"}) {
    const std::string binary = prefix + "/bin/" + program;
    EXPECT_EQ(access(binary.c_str(), X_OK), 0) << binary;
    // ReadFile and CheckRenders take a path inside the site, so this one starts at "prefix";
    // access() above needs the full host path.
    const std::string page = "prefix/share/man/man1/" + std::string(program) + ".1";
    const std::string text = site.ReadFile(page);
    // rfind with position 0 matches at the start or not at all, so .TH must open the page.
    EXPECT_EQ(text.rfind(".TH ", 0), 0u) << page;
    EXPECT_NE(text.find(std::string(".SH NAME\n") + program + " \\- "), std::string::npos) << text;
    // The page is the program's own help.
    EXPECT_NE(text.find("usage: " + std::string(program)), std::string::npos) << page;
    EXPECT_NE(text.find("Exit status"), std::string::npos) << page;
    CheckRenders(site, page, have_groff);
  }
}

}  // namespace
