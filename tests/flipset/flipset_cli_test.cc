// The real flipset binary: command lines, console output, exit codes, and
// the abort key typed on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "flipset/converter.h"
#include "tests/flipset/page_files.h"
#include "tests/flipset/run_flipset.h"
#include "tests/support/temp_site.h"

namespace flipset {
namespace {

using faxgate::testing::TempSite;
using namespace testfiles;

const std::string kUsage =
    "\nusage: flipset <infile> <outfile>"
    "\n       where <infile> is a  Dcx file (must include .dcx filename extension)"
    "\n       and   <outfile> is a Cfax file set (must omit filename extension)"
    "\n       or"
    "\n       where <infile> is a Cfax file set (must omit filename extension)"
    "\n       and   <outfile> is a  Dcx file (must include .dcx filename extension)"
    "\n       Program converts a Dcx file to a set of Cfax files,"
    "\n       or converts a set of Cfax files to a Dcx file."
    "\n       Cfax files have numeric filename extensions (.000, .001, etc...)\n\n";
const std::string kPrompt = "User Interruption!  <ESC> to Abort, any key to continue. ";

// flipset on a pseudo-terminal that is its controlling terminal, so its
// keyboard is the test's typing.
class TerminalRun {
 public:
  // Keys in `typed` are waiting before the program starts.
  void Start(const std::vector<std::string>& args, const std::string& typed) {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    struct termios raw;
    ASSERT_EQ(tcgetattr(slave_, &raw), 0);
    cfmakeraw(&raw);  // keys arrive as typed, output as written
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &raw), 0);
    Type(typed);
    const std::string bin = Binary();
    std::vector<char*> argv = Argv(bin, args);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (setsid() < 0 || ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(126);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      if (slave_ > 2) close(slave_);
      execv(bin.c_str(), argv.data());
      _exit(127);
    }
    close(slave_);
    slave_ = -1;
  }
  ~TerminalRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      ExitStatus(pid_);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  void Type(const std::string& keys) {
    if (keys.empty()) return;
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Reads the terminal until the text has been shown; false if it never is.
  bool AwaitShown(const std::string& text) {
    while (shown_.find(text) == std::string::npos) {
      if (!ReadSome(master_, &shown_)) return false;
    }
    return true;
  }
  // Waits until the program sleeps in its wait for a key. The prompt is
  // shown before the keys already typed are thrown away, so a key typed on
  // seeing it could be thrown away too.
  bool AwaitKeyWait() {
    const std::string wchan = "/proc/" + std::to_string(pid_) + "/wchan";
    for (int tries = 0; tries < kQuietLimitMillis; ++tries) {
      std::ifstream in(wchan);
      std::string where;
      std::getline(in, where);
      if (!in && where.empty()) return false;  // the program is gone
      if (where.find("poll") != std::string::npos) return true;
      usleep(1000);
    }
    return false;
  }
  // Reads the rest of the output and returns the exit status.
  int Finish() {
    while (ReadSome(master_, &shown_)) {
    }
    int status = ExitStatus(pid_);
    pid_ = -1;
    return status;
  }
  const std::string& shown() const { return shown_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::string shown_;
};

class FlipsetCliTest : public ::testing::Test {
 protected:
  void Put(const std::string& name, const std::string& bytes) {
    site_.WriteFile("KVS/" + name, bytes);
  }
  std::string Get(const std::string& name) { return site_.ReadFile("KVS/" + name); }
  bool Has(const std::string& name) { return site_.Exists("KVS/" + name); }
  bool TempLeft() { return Has("LKSHAJDM.PCX") || Has("lkshajdm.pcx"); }
  int PageFilesMade(const std::string& base) {
    int n = 0;
    while (Has(PageFileName("", "", base, n + 1))) ++n;
    return n;
  }
  int DcxPages(const std::string& dcx) { return DcxFilePages(Get(dcx)); }
  Rows CfaxRows(const std::string& name) {
    Rows rows;
    EXPECT_TRUE(ReadCfaxPage(name, &rows)) << name;
    return rows;
  }
  Rows DcxPageRows(const std::string& dcx, int k) {
    std::string file = Get(dcx);
    uint32_t start = DcxWord(file, static_cast<size_t>(k));
    uint32_t end = DcxWord(file, static_cast<size_t>(k) + 1);
    if (end == 0) end = static_cast<uint32_t>(file.size());
    Put("PAGE.PCX", file.substr(start, end - start));
    Rows rows;
    EXPECT_TRUE(ReadPcxPage("PAGE.PCX", &rows));
    return rows;
  }

  TempSite site_;
};

TEST_F(FlipsetCliTest, CommandLinesGiveTheirExitCodesOutputAndFiles) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    int page_files;  // OUT.001 ... made
    bool dcx_made;   // OUT.DCX made
  };
  const std::vector<Rows> pages = {TextRows(12, 1), TextRows(9, 2)};
  PcxLayout eight_bits;  // in 2 planes: no PCX writer makes such a page
  eight_bits.pixbits = 8;
  eight_bits.planes = 2;
  eight_bits.linelen = 1728;
  std::string no_magic = Dcx({PcxPage(pages[0])});
  no_magic.replace(0, 4, "DCX!");
  Put("PAGES.DCX", Dcx({PcxPage(pages[0]), PcxPage(pages[1])}));
  Put("NOMAGIC.DCX", no_magic);
  Put("EMPTY.DCX", Dcx({}));
  Put("COLOUR.DCX", Dcx({PcxPage(RandomRows(4, 1728, 1), eight_bits)}));
  Put("IN.001", CfaxPage(pages[0], kCfxFine));
  Put("IN.002", CfaxPage(pages[1], kCfxStandard));
  const Case cases[] = {
      {{"PAGES.DCX", "OUT"}, 0, "\r\n", 2, false},
      {{"pages.dcx", "out."}, 0, "\r\n", 2, false},
      {{"pages.dcx", "out.xyz"}, 150, kUsage + "\r\n", 0, false},
      {{"in", "out"}, 150, kUsage + "\r\n", 0, false},
      {{"pages.dcx", "out.dcx"}, 150, kUsage + "\r\n", 0, false},
      {{"pages.dcx"}, 100, kUsage + "\r\n", 0, false},
      {{}, 100, kUsage + "\r\n", 0, false},
      {{"pages.dcx", "out", "more"}, 100, kUsage + "\r\n", 0, false},
      {{"nomagic.dcx", "out"}, 120, "\r\nUnable to open input file", 0, false},
      {{"missing.dcx", "out"}, 120, "\r\nUnable to open input file", 0, false},
      {{"empty.dcx", "out"}, 0, "\r\n", 0, false},
      {{"colour.dcx", "out"}, 210, "\r\nError during conversion.", 0, false},
      {{"missing", "OUT.DCX"}, 120, "\r\nUnable to open input file", 0, false},
      {{"IN", "OUT.DCX"}, 0, "\r\n", 0, true},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE("flipset" + line);
    for (int k = 1; k <= 2; ++k)
      std::remove(site_.Host("KVS/" + PageFileName("", "", "OUT", k)).c_str());
    std::remove(site_.Host("KVS/OUT.DCX").c_str());
    Result r = RunFlipsetBinary(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(PageFilesMade("OUT"), c.page_files);
    EXPECT_EQ(Has("OUT.DCX"), c.dcx_made);
    EXPECT_FALSE(TempLeft());
  }
  EXPECT_EQ(CfaxRows("IN.001"), pages[0]);  // inputs untouched
  EXPECT_EQ(DcxPages("OUT.DCX"), 2);
  EXPECT_EQ(DcxPageRows("OUT.DCX", 1), pages[0]);
  EXPECT_EQ(DcxPageRows("OUT.DCX", 2), Doubled(pages[1]));
}


TEST_F(FlipsetCliTest, APageTooLargeForMemoryGoesThroughTheTemporaryFile) {
  // 20,000 rows of noise: a PCX page and a page file of more than 4 MB,
  // between two small pages. The large page is converted through the
  // temporary file, a buffer at a time, while the others are converted in
  // memory; all three come out whole and the temporary file is gone.
  const Rows big = RandomRows(20000, 1728, 3);
  const std::vector<Rows> pages = {TextRows(30, 1), big, TextRows(20, 2)};
  const std::string big_pcx = PcxPage(big);
  ASSERT_GT(big_pcx.size(), kPageMemoryLimit);
  Put("PAGES.DCX", Dcx({PcxPage(pages[0]), big_pcx, PcxPage(pages[2])}));
  Result r = RunFlipsetBinary({"PAGES.DCX", "OUT"});
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(PageFilesMade("OUT"), 3);
  ASSERT_GT(Get("OUT.002").size(), kPageMemoryLimit);
  for (int k = 1; k <= 3; ++k)
    EXPECT_TRUE(CfaxRows(PageFileName("", "", "OUT", k)) == pages[static_cast<size_t>(k) - 1])
        << "page " << k;
  EXPECT_FALSE(TempLeft());
  r = RunFlipsetBinary({"OUT", "BACK.DCX"});
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(DcxPages("BACK.DCX"), 3);
  // Page files are made standard: each row comes back twice, and the large
  // page ends where a PCX header can count no more lines.
  const Rows big_head(big.begin(), big.begin() + 16384);
  EXPECT_TRUE(DcxPageRows("BACK.DCX", 1) == Doubled(pages[0]));
  EXPECT_TRUE(DcxPageRows("BACK.DCX", 2) == Doubled(big_head));
  EXPECT_TRUE(DcxPageRows("BACK.DCX", 3) == Doubled(pages[2]));
  EXPECT_FALSE(TempLeft());
}
TEST_F(FlipsetCliTest, ADcxGoesToPageFilesAndBackWithItsPixels) {
  const std::vector<Rows> pages = {TextRows(40, 1), WhiteRows(3), RandomRows(11, 1728, 4)};
  Put("PAGES.DCX", Dcx({PcxPage(pages[0]), PcxPage(pages[1]), PcxPage(pages[2])}));
  Result there = RunFlipsetBinary({"PAGES.DCX", "FAX"});
  ASSERT_EQ(there.status, 0) << there.out;
  ASSERT_EQ(PageFilesMade("FAX"), 3);
  Result back = RunFlipsetBinary({"FAX", "BACK.DCX"});
  ASSERT_EQ(back.status, 0) << back.out;
  ASSERT_EQ(DcxPages("BACK.DCX"), 3);
  // The page files are standard: every line comes back twice.
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(DcxPageRows("BACK.DCX", k), Doubled(pages[static_cast<size_t>(k) - 1])) << k;
  EXPECT_FALSE(TempLeft());
}

TEST_F(FlipsetCliTest, EscAfterAKeyRemovesThePageBeingWrittenAndEndsWith220) {
  const std::vector<Rows> pages = {TextRows(10, 1), TextRows(10, 2)};
  Put("PAGES.DCX", Dcx({PcxPage(pages[0]), PcxPage(pages[1])}));
  TerminalRun run;
  run.Start({"PAGES.DCX", "OUT"}, "x");  // the key is seen at the first line
  ASSERT_TRUE(run.AwaitShown(kPrompt)) << run.shown();
  ASSERT_TRUE(run.AwaitKeyWait());
  run.Type("\x1b");
  EXPECT_EQ(run.Finish(), 220);
  EXPECT_EQ(run.shown(), "\r\n" + kPrompt + "\r\n" + "\r\nProgram interrupted by user.");
  EXPECT_FALSE(Has("OUT.001"));
  EXPECT_FALSE(Has("OUT.002"));
  EXPECT_FALSE(TempLeft());
}

TEST_F(FlipsetCliTest, AnotherKeyAfterAKeyLetsTheConversionGoOn) {
  const std::vector<Rows> pages = {TextRows(10, 1), TextRows(10, 2)};
  Put("PAGES.DCX", Dcx({PcxPage(pages[0]), PcxPage(pages[1])}));
  TerminalRun run;
  run.Start({"PAGES.DCX", "OUT"}, "x");
  ASSERT_TRUE(run.AwaitShown(kPrompt)) << run.shown();
  ASSERT_TRUE(run.AwaitKeyWait());
  run.Type("a");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.shown(), "\r\n" + kPrompt + "\r\nConversion Continues......" + "\r\n");
  ASSERT_EQ(PageFilesMade("OUT"), 2);
  EXPECT_EQ(CfaxRows("OUT.001"), pages[0]);
  EXPECT_EQ(CfaxRows("OUT.002"), pages[1]);
  EXPECT_FALSE(TempLeft());
}

TEST_F(FlipsetCliTest, EscDuringCfaxToDcxLeavesADcxOfThePagesSoFarAndEndsWith0) {
  for (int n = 1; n <= 3; ++n)
    Put(PageFileName("", "", "IN", n), CfaxPage(TextRows(5, n), kCfxFine));
  TerminalRun run;
  run.Start({"IN", "OUT.DCX"}, "x");  // seen at page 1's first line
  ASSERT_TRUE(run.AwaitShown(kPrompt)) << run.shown();
  ASSERT_TRUE(run.AwaitKeyWait());
  run.Type("\x1b");
  EXPECT_EQ(run.Finish(), 0);
  EXPECT_EQ(run.shown(), "\r\n" + kPrompt + "\r\n" + "\r\n");
  const std::string dcx = Get("OUT.DCX");
  ASSERT_EQ(dcx.size(), kDcxHeadSize);  // a DCX with no page finished
  EXPECT_EQ(DcxWord(dcx, 0), kDcxMagic);
  EXPECT_EQ(DcxPages("OUT.DCX"), 0);
  EXPECT_FALSE(TempLeft());
}

// flipset started with no terminal, as RunFlipsetBinary starts it, but left
// running: the test sends it a signal.
class BackgroundRun {
 public:
  explicit BackgroundRun(const std::vector<std::string>& args)
      : pid_(StartFlipsetBinary(args, &out_fd_)) {}
  ~BackgroundRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      ExitStatus(pid_);
    }
    if (out_fd_ >= 0) close(out_fd_);
  }
  void Signal(int sig) { ASSERT_EQ(kill(pid_, sig), 0); }
  // Reads the rest of the output and returns the exit status.
  int Finish() {
    while (ReadSome(out_fd_, &out_)) {
    }
    int status = ExitStatus(pid_);
    pid_ = -1;
    return status;
  }
  const std::string& out() const { return out_; }

 private:
  int out_fd_ = -1;  // before pid_: starting the run sets it
  pid_t pid_ = -1;
  std::string out_;
};

class StopSignalTest : public FlipsetCliTest {
 protected:
  // Waits until the run has made the temporary file, that is, while the
  // large page is being converted; false if it never does.
  bool AwaitTemp() {
    for (int tries = 0; tries < kQuietLimitMillis; ++tries) {
      if (TempLeft()) return true;
      usleep(1000);
    }
    return false;
  }
  // A set of 20 pages whose second goes through the temporary file.
  static std::vector<Rows> LargeSet() {
    std::vector<Rows> pages;
    for (int k = 1; k <= 20; ++k) pages.push_back(k == 2 ? RandomRows(20000, 1728, 7) : TextRows(30, k));
    return pages;
  }
};

TEST_F(StopSignalTest, EachStopSignalDuringDcxToCfaxKeepsTheFinishedPagesAndEndsWith220) {
  const std::vector<Rows> pages = LargeSet();
  std::vector<std::string> pcx;
  for (const Rows& p : pages) pcx.push_back(PcxPage(p));
  ASSERT_GT(pcx[1].size(), kPageMemoryLimit);
  Put("PAGES.DCX", Dcx(pcx));
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    for (int k = 1; k <= 20; ++k) std::remove(site_.Host("KVS/" + PageFileName("", "", "OUT", k)).c_str());
    BackgroundRun run({"PAGES.DCX", "OUT"});
    ASSERT_TRUE(AwaitTemp());
    run.Signal(sig);
    EXPECT_EQ(run.Finish(), 220);
    EXPECT_EQ(run.out(), "\r\nProgram interrupted by user.");
    EXPECT_FALSE(TempLeft());
    // The pages finished before the stop are whole; none after them is left.
    const int made = PageFilesMade("OUT");
    EXPECT_GE(made, 1);
    EXPECT_LT(made, 20);
    for (int k = 1; k <= made; ++k)
      EXPECT_TRUE(CfaxRows(PageFileName("", "", "OUT", k)) == pages[static_cast<size_t>(k) - 1]) << k;
    for (int k = made + 1; k <= 20; ++k) EXPECT_FALSE(Has(PageFileName("", "", "OUT", k))) << k;
  }
}

TEST_F(StopSignalTest, EachStopSignalDuringCfaxToDcxLeavesNoDcxAndEndsWith220) {
  const std::vector<Rows> pages = LargeSet();
  for (int k = 1; k <= 20; ++k)
    Put(PageFileName("", "", "IN", k), CfaxPage(pages[static_cast<size_t>(k) - 1], kCfxFine));
  ASSERT_GT(Get("IN.002").size(), kPageMemoryLimit);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    BackgroundRun run({"IN", "OUT.DCX"});
    ASSERT_TRUE(AwaitTemp());
    run.Signal(sig);
    EXPECT_EQ(run.Finish(), 220);
    EXPECT_EQ(run.out(), "\r\nProgram interrupted by user.");
    EXPECT_FALSE(TempLeft());
    EXPECT_FALSE(Has("OUT.DCX"));
    EXPECT_FALSE(Has("out.dcx"));
    EXPECT_TRUE(Has("IN.002"));
  }
}

}  // namespace
}  // namespace flipset
