// faxgate-site makes a site that the gateway's programs run in; a second
// run keeps what the site holds; faxgate-run --once does a round on each
// board with the real programs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/pages/page_files.h"
#include "dos/host_dirs.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"

namespace {

using faxgate::testing::RunResult;
using faxgate::testing::RunShellCommand;
using faxgate::testing::ShellQuote;
using faxgate::testing::TempSite;

std::string Bin(const std::string& program) { return std::string(FAXGATE_BIN_DIR) + "/" + program; }

RunResult MakeSite(const TempSite& site, const std::vector<std::string>& args) {
  std::string cmd = ShellQuote(Bin("faxgate-site"));
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  return RunShellCommand(site, cmd + " </dev/null");
}

// Runs a program of the build in the made site's gateway root, with the
// environment faxgate-site's last line gives.
RunResult InSite(const TempSite& site, const std::string& root, const std::string& program,
                 const std::vector<std::string>& args) {
  std::string cmd = "cd " + ShellQuote(root + "/KVS") + " && FAXGATE_DRIVE_C=" + ShellQuote(root) +
                    " " + ShellQuote(Bin(program));
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  return RunShellCommand(site, cmd + " </dev/null");
}

std::string LastLine(const std::string& out) {
  std::string text = out;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

std::string LinkTarget(const std::string& path) {
  std::string target;
  return dos::ReadHostSymlink(path, &target) == 0 ? target : "";
}

TEST(SiteTest, MakesASiteTheProgramsRunIn) {
  TempSite site;
  RunResult made = MakeSite(site, {site.Host("new/site"), "--board", "cfax"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string root;
  ASSERT_EQ(dos::AbsoluteHostPath(site.Host("new/site"), &root), 0);
  EXPECT_EQ(LastLine(made.out), "FAXGATE_DRIVE_C=" + root);
  for (const char* dir : {"KVS/SETUP", "KVS/TRANSITLIST", "KVS/OUTGOING", "KVS/INCOMING",
                          "KVS/OUTTRAY", "KVS/LOG", "CFAX"})
    EXPECT_TRUE(dos::HostIsDirectory(root + "/" + dir)) << dir;
  EXPECT_FALSE(site.Exists("new/site/GAMMA"));
  for (const char* program : {"CFAXSEND.EXE", "CONVERT.EXE", "SHEETOUT.EXE", "CFAXVIEW.EXE"})
    EXPECT_EQ(LinkTarget(root + "/CFAX/" + program), Bin("cfax-board")) << program;
  EXPECT_EQ(LinkTarget(root + "/KVS/FLIPSET.EXE"), Bin("flipset"));
  EXPECT_EQ(site.ReadFile("new/site/KVS/TRANSITLIST/OUTLIST").size(), 246u);
  EXPECT_NE(site.ReadFile("new/site/BOARD.CFG").find("[line]"), std::string::npos);
  EXPECT_TRUE(site.Exists("new/site/KVS/LOGO.PCX"));
  EXPECT_TRUE(site.Exists("new/site/KVS/BANNER.TXT"));

  RunResult setup = InSite(site, root, "faxgate-setup", {"print"});
  ASSERT_EQ(setup.status, 0) << setup.err;
  for (const char* line : {"administrator = ADMIN", "incoming_fax_to = Both", "name = FAX",
                           "fax_number = +1 555 0100", "cover_top = LOGO.PCX"})
    EXPECT_NE(setup.out.find(line), std::string::npos) << line << "\n" << setup.out;
  // The pass finds its board and setup: a run with nothing to do ends well.
  RunResult pass = InSite(site, root, "mailhub-cfax", {});
  EXPECT_EQ(pass.status, 0) << pass.out << pass.err;
  EXPECT_NE(pass.out.find("End execution"), std::string::npos) << pass.out;
}

TEST(SiteTest, RunningItAgainKeepsTheSitesData) {
  TempSite site;
  const std::string dir = site.Host("gate");
  ASSERT_EQ(MakeSite(site, {dir, "--board", "gammalink"}).status, 0);
  site.WriteFile("gate/KVS/NOTE.TXT", "hello\r\n");
  ASSERT_EQ(InSite(site, dir, "faxgate-list",
                   {"add", "--fax-number", "555 0123", "--files", "NOTE.TXT"})
                .status,
            0);
  site.WriteFile("gate/KVS/INCOMING/A001P001.DCX", "received");
  site.WriteFile("gate/KVS/OUTTRAY/A001P001.TIF", "queued");
  site.WriteFile("gate/KVS/TRANSITLIST/INLIST", std::string(246 + 2234, 'i'));
  site.WriteFile("gate/BOARD.CFG", "[line]\n* = busy\n");
  site.WriteFile("gate/KVS/LOGO.PCX", "the site's own logo");
  // Real board software in the place of one substitute.
  ASSERT_EQ(faxgate::testing::RunShellCommand(
                site, "rm " + ShellQuote(dir + "/GAMMA/FAXP.EXE") + " && printf real > " +
                          ShellQuote(dir + "/GAMMA/FAXP.EXE"))
                .status,
            0);
  const std::vector<std::string> kept = {
      "gate/KVS/TRANSITLIST/OUTLIST", "gate/KVS/TRANSITLIST/INLIST", "gate/KVS/INCOMING/A001P001.DCX",
      "gate/KVS/OUTTRAY/A001P001.TIF", "gate/BOARD.CFG", "gate/KVS/LOGO.PCX",
      "gate/GAMMA/FAXP.EXE",          "gate/KVS/SETUP/ADM.WDP",     "gate/KVS/SETUP/SRV.WDP"};
  std::vector<std::string> before;
  for (const std::string& f : kept) before.push_back(site.ReadFile(f));

  RunResult again = MakeSite(site, {dir, "--board", "gammalink"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("kept GAMMA/FAXP.EXE (the site's own program)"), std::string::npos)
      << again.out;
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(site.ReadFile(kept[i]), before[i]) << kept[i];

  // A config given rewrites the setup, and only the setup.
  site.WriteFile("new.cfg",
                 "[admin]\nadministrator = NEWADMIN\nincoming_fax_to = Printer\n"
                 "[service]\nname = FAX\ntype = FAX\nmax_attempts = 5\n");
  RunResult config = MakeSite(site, {dir, "--board", "gammalink", "--config", site.Host("new.cfg")});
  ASSERT_EQ(config.status, 0) << config.err;
  EXPECT_NE(InSite(site, dir, "faxgate-setup", {"print"}).out.find("administrator = NEWADMIN"),
            std::string::npos);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(site.ReadFile(kept[i]), before[i]) << kept[i];

  // What would spoil the site is refused before anything changes.
  const std::string setup = site.ReadFile("gate/KVS/SETUP/ADM.WDP");
  site.WriteFile("bad.cfg", "[admin]\nno equals sign\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } refused[] = {
      {{dir, "--board", "cfax"}, 1, "already has the GammaLink board"},
      {{dir, "--board", "gammalink", "--config", site.Host("bad.cfg")}, 2, "--config: line 2"},
      {{dir, "--board", "modem"}, 2, "--board gammalink|cfax"},
      {{dir}, 2, "--board gammalink|cfax"},
  };
  for (const Case& c : refused) {
    RunResult r = MakeSite(site, c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(site.ReadFile("gate/KVS/SETUP/ADM.WDP"), setup);
  EXPECT_FALSE(site.Exists("gate/CFAX"));

  // A setup half there is not replaced by the default one.
  ASSERT_EQ(faxgate::testing::RunShellCommand(
                site, "rm " + ShellQuote(dir + "/KVS/SETUP/SRV.WDP"))
                .status,
            0);
  RunResult half = MakeSite(site, {dir, "--board", "gammalink"});
  EXPECT_EQ(half.status, 1);
  EXPECT_NE(half.err.find("KVS/SETUP/SRV.WDP is missing"), std::string::npos) << half.err;
  EXPECT_EQ(site.ReadFile("gate/KVS/SETUP/ADM.WDP"), setup);
  EXPECT_FALSE(site.Exists("gate/KVS/SETUP/SRV.WDP"));
}

// A site of a board with one fax to a remote that answers, and a page for
// it as a PCX attachment.
std::string SiteWithAFax(const TempSite& site, const std::string& board) {
  const std::string dir = site.Host(board);
  EXPECT_EQ(MakeSite(site, {dir, "--board", board}).status, 0);
  faxgate::boards::FaxPage page = faxgate::boards::FaxPage::White(
      faxgate::boards::kFaxWidth, 600, faxgate::boards::Resolution::kFine);
  for (int y = 100; y < 200; ++y) page.row(y)[30] = 0xFF;
  EXPECT_TRUE(faxgate::boards::WritePcx(dir + "/KVS/PLAN.PCX", page).ok());
  RunResult add = InSite(site, dir, "faxgate-list",
                         {"add", "--fax-number", "555 0123", "--recipient", "Acme", "--files",
                          "PLAN.PCX", "--options", "P0"});
  EXPECT_EQ(add.status, 0) << add.err;
  return dir;
}

TEST(SiteTest, OneRoundOnTheCfaxBoardSendsTheFax) {
  TempSite site;
  const std::string dir = SiteWithAFax(site, "cfax");
  RunResult once = InSite(site, dir, "faxgate-run", {"--once"});
  ASSERT_EQ(once.status, 0) << once.out << once.err;
  EXPECT_NE(once.out.find("run 1: 1 sent"), std::string::npos) << once.out;
  EXPECT_EQ(once.out.find("run 2"), std::string::npos) << once.out;
  EXPECT_NE(InSite(site, dir, "faxgate-list", {"print"}).out.find("item 1: sent"),
            std::string::npos);
  EXPECT_TRUE(site.Exists("cfax/REMOTE/5550123/CALL0001.TIF"));
  EXPECT_NE(site.ReadFile("cfax/KVS/LOG/RUN.LOG").find("MAILHUB"), std::string::npos);
}

TEST(SiteTest, RoundsOnTheGammaLinkBoardSubmitSendAndConfirm) {
  TempSite site;
  const std::string dir = SiteWithAFax(site, "gammalink");
  // The pass submits, the board's work sends; the next round's pass confirms.
  RunResult first = InSite(site, dir, "faxgate-run", {"--once"});
  ASSERT_EQ(first.status, 0) << first.out << first.err << site.ReadFile("gammalink/KVS/LOG/RUN.LOG");
  EXPECT_NE(first.out.find("run 1: 1 submitted"), std::string::npos) << first.out;
  EXPECT_TRUE(site.Exists("gammalink/REMOTE/5550123/CALL0001.TIF"));
  RunResult second = InSite(site, dir, "faxgate-run", {"--once"});
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_NE(second.out.find("run 1: 1 sent"), std::string::npos) << second.out;
  EXPECT_NE(InSite(site, dir, "faxgate-list", {"print"}).out.find("item 1: sent"),
            std::string::npos);
}

}  // namespace
