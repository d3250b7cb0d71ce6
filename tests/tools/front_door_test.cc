// Every program of a site, run as a newcomer runs it: asking for help, with
// no drive set, with switches it does not know, and while the site is in use.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/file_lock.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"

namespace {

using faxgate::testing::RunBuiltProgram;
using faxgate::testing::RunResult;
using faxgate::testing::TempSite;

// One command line to try: a program of the build and the arguments that a test may extend with
// its own.
struct Program {
  const char* name;
  std::vector<std::string> args;  // a plain run's arguments
};

// Every program that works on a site.
const Program kSitePrograms[] = {
    {"mailhub-gammalink", {}},
    {"mailhub-cfax", {}},
    {"outtray", {}},
    {"sheetout", {}},
    {"flipset", {"FAX.DCX", "FAX"}},
    {"faxgate-setup", {"print"}},
    {"faxgate-list", {"print"}},
    {"gammalink-board", {"work"}},
    {"cfax-board", {"receive", "--csid", "REMOTE", "A.TXT"}},
};

// Those that take the site lock for their run.
const Program kLockingPrograms[] = {
    {"mailhub-gammalink", {}},
    {"mailhub-cfax", {}},
    {"outtray", {}},
    {"sheetout", {}},
    {"faxgate-list", {"add", "--fax-number", "123", "--files", "A.TXT"}},
    {"faxgate-list", {"remove", "1"}},
    {"faxgate-list", {"retry", "1"}},
    {"gammalink-board", {"work"}},
    {"cfax-board", {"receive", "--csid", "REMOTE", "A.TXT"}},
};

// The names below a host directory, the run's captured output left out.
std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  // The walk is recursive and names folders as well as files, so a single stray entry at any depth
  // changes the set.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string name = std::filesystem::relative(e.path(), dir).string();
    // RunShellCommand puts these two files at the drive root. The whole relative path is compared,
    // so a file of the same name further down would still be listed.
    if (name != "stdout.txt" && name != "stderr.txt") names.insert(name);
  }
  return names;
}

// Gives each test a fresh site and clears the lock variables on both sides of it, so neither the
// caller's environment nor a test that ended early decides who holds the lock or how long a run
// waits.
class FrontDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("FAXGATE_LOCK_HOLDER");
    unsetenv("FAXGATE_LOCK_WAIT");
  }
  void TearDown() override {
    unsetenv("FAXGATE_LOCK_HOLDER");
    unsetenv("FAXGATE_LOCK_WAIT");
  }
  // The watchdog as a site keeps it, so that a run that arms it shows.
  static void AlarmWatchdog() { setenv("FAXGATE_WATCHDOG", "alarm", 1); }

  // Built before SetUp runs. Its constructor switches the watchdog off, so AlarmWatchdog takes
  // effect only when called from the test body, and a TempSite made later switches it off again.
  TempSite site_;
};

TEST_F(FrontDoorTest, HelpComesFirstAndTouchesNothing) {
  AlarmWatchdog();
  std::vector<Program> all(std::begin(kSitePrograms), std::end(kSitePrograms));
  // And the tools that need no site.
  for (const char* tool : {"faxgate-watchdog", "faxgate-site", "faxgate-run", "faxgate-view",
                           "faxgate-web", "faxgate-modem"})
    all.push_back({tool, {}});
  // The round with a drive has to come first, because the variable is unset for the second round
  // and not set again.
  for (bool drive : {true, false}) {
    if (!drive) unsetenv("FAXGATE_DRIVE_C");
    for (const Program& p : all) {
      for (const char* help : {"--help", "-h", "/?"}) {
        std::vector<std::string> args = p.args;
        // Help is added behind the plain arguments, so it has to win over a command such as
        // "print" or "work" that was already given.
        args.push_back(help);
        // The prefix is joined directly to the quoted program name, hence the space at its end. A
        // program that starts working instead of showing help is stopped after 10 seconds, and its
        // nonzero status fails the check below.
        RunResult r = RunBuiltProgram(site_, p.name, args, "timeout 10 ");
        EXPECT_EQ(r.status, 0) << p.name << " " << help << "\n" << r.err;
        // rfind with position 0 can match only at the start, so the usage line must be the very
        // first output.
        EXPECT_EQ(r.out.rfind(std::string("usage: ") + p.name, 0), 0u) << p.name << ": " << r.out;
        EXPECT_NE(r.out.find("Exit status"), std::string::npos) << p.name;
        EXPECT_EQ(r.err, "") << p.name;
        // KVS comes from the site itself, so a lock, a list or a watchdog file left by the run
        // would show up here.
        EXPECT_EQ(Listing(site_.root()), std::set<std::string>{"KVS"}) << p.name << " " << help;
      }
    }
  }
}

TEST_F(FrontDoorTest, NoDriveSetStopsEveryProgramBeforeItTouchesAnything) {
  AlarmWatchdog();
  // Programs inherit this process's environment, so unsetting the variable is enough; the drive
  // table loaded in the test itself plays no part in their runs.
  unsetenv("FAXGATE_DRIVE_C");
  for (const Program& p : kSitePrograms) {
    RunResult r = RunBuiltProgram(site_, p.name, p.args);
    EXPECT_NE(r.status, 0) << p.name;
    EXPECT_NE(r.err.find("no drive is set"), std::string::npos) << p.name << ": " << r.err;
    EXPECT_NE(r.err.find("set FAXGATE_DRIVE_C to"), std::string::npos) << p.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << p.name;
    EXPECT_EQ(Listing(site_.root()), std::set<std::string>{"KVS"}) << p.name;
  }
  // The watchdog monitor needs a drive only to find its state file.
  RunResult w = RunBuiltProgram(site_, "faxgate-watchdog", {"--once", "--", "true"});
  // The command "true" would succeed, so the status 1 comes from the monitor.
  EXPECT_EQ(w.status, 1);
  EXPECT_NE(w.err.find("no drive is set"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("FAXGATE_DRIVE_C"), std::string::npos) << w.err;
  // With the state file named by its host path the monitor has no drive to look up, and the same
  // command now ends with 0 although no drive is set.
  RunResult given = RunBuiltProgram(
      site_, "faxgate-watchdog", {"--once", "--state", site_.Host("STATE.WDG"), "--", "true"});
  EXPECT_EQ(given.status, 0) << given.err;
}

TEST_F(FrontDoorTest, UnknownSwitchesAreNamedOnceAndIgnored) {
  for (const char* program : {"mailhub-gammalink", "outtray", "sheetout"}) {
    // /x is given twice to check that it is reported once, and /D is a switch the programs know,
    // so it must not be reported at all.
    RunResult r = RunBuiltProgram(site_, program, {"/x", "/D", "/x", "/Zap"});
    // The status is the one a bare site gives without any switches, which shows that the unknown
    // ones did not change the run.
    EXPECT_EQ(r.status, 4) << program << ": " << r.err;  // no board programs here
    for (const char* name : {"/x", "/Zap"}) {
      const std::string line = std::string("Switch ") + name + " is not known and was ignored";
      size_t at = r.out.find(line);
      EXPECT_NE(at, std::string::npos) << program << ": " << r.out;
      // The second search starts one character past the first match, so it finds only a repeated
      // line.
      EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << program << ": twice";
    }
    EXPECT_EQ(r.out.find("Switch /D"), std::string::npos) << program;
  }
}

TEST_F(FrontDoorTest, AHeldSiteMakesEveryLockingProgramGiveUpWith75) {
  AlarmWatchdog();
  // With no waiting time each program gives up at once, which keeps the loop over all of them
  // short.
  setenv("FAXGATE_LOCK_WAIT", "0", 1);
  dos::FileLock held;
  // The lock is held by the test's own process while the programs run as others, so they meet it
  // as they would another program's.
  ASSERT_EQ(held.TryLock("\\KVS\\FAXGATE.LCK"), 0);
  ASSERT_EQ(held.WriteNote("MAILHUB 4242\n"), 0);
  for (const Program& p : kLockingPrograms) {
    RunResult r = RunBuiltProgram(site_, p.name, p.args);
    EXPECT_EQ(r.status, 75) << p.name << ": " << r.err;
    // The holder's name and number are read back from the note written above, without its line
    // end.
    EXPECT_NE(r.err.find("the site is in use: KVS\\FAXGATE.LCK is held by MAILHUB 4242"),
              std::string::npos)
        << p.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << p.name;
    // The lock file was made by the test's own TryLock; a refused program must add nothing to it.
    EXPECT_EQ(Listing(site_.root()), (std::set<std::string>{"KVS", "KVS/FAXGATE.LCK"})) << p.name;
  }
  // A program the holder started runs under its lock.
  site_.WriteFile("KVS/A.TXT", "page");
  site_.WriteFile("KVS/site.txt", "[service]\nname = FAX\ntype = FAX\n");
  // faxgate-setup is not among the locking programs, so it can write the setup while the lock is
  // still held.
  ASSERT_EQ(RunBuiltProgram(site_, "faxgate-setup", {"write", "site.txt"}).status, 0);
  // The note and FAXGATE_LOCK_HOLDER must name the same process. Both get this test's number, so
  // the next run counts as started by the holder.
  held.WriteNote("MAILHUB " + std::to_string(getpid()) + "\n");
  setenv("FAXGATE_LOCK_HOLDER", std::to_string(getpid()).c_str(), 1);
  // Entry 4 is the "add" command of faxgate-list. It is picked by position, so a change in the
  // table's order changes what runs here and in the test of waiting.
  RunResult under = RunBuiltProgram(site_, "faxgate-list", kLockingPrograms[4].args);
  EXPECT_EQ(under.status, 0) << under.err;
  // Once free, the program takes it for its run and leaves it free.
  unsetenv("FAXGATE_LOCK_HOLDER");
  // The holder variable is gone before the lock is released, so the next run has to take the lock
  // itself.
  held.Unlock();
  RunResult free_run = RunBuiltProgram(site_, "faxgate-list", kLockingPrograms[4].args);
  EXPECT_EQ(free_run.status, 0) << free_run.err;
  // The note stays in the file after the run and begins with the program's own name, which proves
  // that it took the lock; the TryLock that follows proves that it let go.
  EXPECT_EQ(site_.ReadFile("KVS/FAXGATE.LCK").rfind("faxgate-list ", 0), 0u);
  EXPECT_EQ(held.TryLock("\\KVS\\FAXGATE.LCK"), 0);
}

TEST_F(FrontDoorTest, TheLockIsWaitedForBeforeGivingUp) {
  setenv("FAXGATE_LOCK_WAIT", "1", 1);
  dos::FileLock held;
  ASSERT_EQ(held.TryLock("\\KVS\\FAXGATE.LCK"), 0);
  ASSERT_EQ(held.WriteNote("OUTTRAY 77\n"), 0);
  RunResult r = RunBuiltProgram(site_, "faxgate-list", kLockingPrograms[4].args);
  EXPECT_EQ(r.status, 75);
  EXPECT_NE(r.err.find("gave up after 1 seconds"), std::string::npos) << r.err;
  // The wait ends before any work begins, so not even the list's folder is made.
  EXPECT_FALSE(site_.Exists("KVS/TRANSITLIST"));
}

// A bare gateway root: each pass and print tool makes the folders it works
// in and names the setup files it misses, then goes on as before (here: no
// board programs, status 4).
TEST_F(FrontDoorTest, ABareSiteGetsItsFoldersAndIsToldOfItsSetup) {
  // Each row holds the program, the name it puts before its messages, the folders it must make and
  // the setup files it must report.
  const struct {
    const char* name;
    const char* tag;
    std::set<std::string> made;
    std::vector<std::string> missing;
  } programs[] = {
      {"mailhub-gammalink", "MAILHUB",
       {"KVS/TRANSITLIST", "KVS/OUTGOING", "KVS/INCOMING", "KVS/OUTTRAY", "KVS/LOG"},
       {"SETUP\\ADM.WDP", "SETUP\\SRV.WDP"}},
      {"mailhub-cfax", "MAILHUB",
       {"KVS/TRANSITLIST", "KVS/OUTGOING", "KVS/INCOMING", "KVS/OUTTRAY", "KVS/LOG"},
       {"SETUP\\ADM.WDP", "SETUP\\SRV.WDP"}},
      {"outtray", "OUTTRAY", {"KVS/OUTTRAY"}, {"SETUP\\ADM.WDP"}},
      {"sheetout", "SHEETOUT", {"KVS/OUTTRAY"}, {"SETUP\\ADM.WDP"}},
  };
  for (const auto& p : programs) {
    // Every program gets a site of its own, because folders made by one would hide that the next
    // does not make them. This site takes over drive C: and the working directory from the
    // fixture's.
    TempSite site;
    RunResult r = RunBuiltProgram(site, p.name, {});
    EXPECT_EQ(r.status, 4) << p.name << ": " << r.err;
    for (const std::string& folder : p.made) {
      EXPECT_TRUE(std::filesystem::is_directory(site.Host(folder))) << p.name << " " << folder;
      // Messages name folders from the gateway root in DOS form: "KVS/LOG" loses its first four
      // characters and becomes "LOG\".
      const std::string dos_name = folder.substr(4) + "\\";
      EXPECT_NE(r.err.find(std::string(p.tag) + ": made the missing folder " + dos_name),
                std::string::npos)
          << p.name << ": " << r.err;
    }
    for (const std::string& file : p.missing) {
      EXPECT_NE(r.err.find(std::string(p.tag) + ": " + file +
                           " is missing; write it with faxgate-setup write"),
                std::string::npos)
          << p.name << ": " << r.err;
    }
    // A second run finds them: nothing more is made or said of folders.
    RunResult again = RunBuiltProgram(site, p.name, {});
    // Only the folder messages must be gone; the setup files are still missing on this run.
    EXPECT_EQ(again.err.find("made the missing folder"), std::string::npos) << again.err;
  }
}

TEST_F(FrontDoorTest, TheDriveRootIsNotAGatewayRoot) {
  const char* programs[] = {"mailhub-gammalink", "mailhub-cfax", "outtray", "sheetout"};
  for (const char* program : programs) {
    for (bool with_kvs : {false, true}) {
      // With false the working directory is the drive root itself. A KVS folder below it does not
      // make the root acceptable, and a missing one must not be created.
      TempSite root(false);
      if (with_kvs) root.MakeDir("KVS");
      RunResult r = RunBuiltProgram(root, program, {});
      EXPECT_EQ(r.status, 1) << program;
      EXPECT_NE(r.err.find("this is the root of drive C:, not the gateway root; run the program "
                           "in the gateway root KVS"),
                std::string::npos)
          << program << ": " << r.err;
      EXPECT_EQ(Listing(root.root()),
                with_kvs ? std::set<std::string>{"KVS"} : std::set<std::string>{})
          << program;
    }
  }
}

// A damaged setup file ends each program with the setup store's code, as
// it always has, before the watchdog is armed or a list is touched.
TEST_F(FrontDoorTest, DamagedSetupFilesEndTheProgramsWithTheirCodes) {
  AlarmWatchdog();
  const std::string board = "#!/bin/sh\nexit 0\n";
  for (const char* program : {"GAMMA/GCL.EXE", "GAMMA/FAXC.EXE", "GAMMA/FAXW.EXE",
                              "GAMMA/GFQFLUSH.EXE", "GAMMA/FAXP.EXE", "CFAX/CFAXSEND.EXE",
                              "CFAX/CFAXVIEW.EXE", "CFAX/SHEETOUT.EXE", "CFAX/CONVERT.EXE"}) {
    // Scripts that just succeed take the place of the board programs. Without them a run could end
    // with status 4, as on a bare site, and the setup codes would not be seen. WriteFile sets no
    // execute permission, so it is added next.
    site_.WriteFile(program, board);
    std::filesystem::permissions(site_.Host(program), std::filesystem::perms::owner_all);
  }
  // The file exists but is empty, so this is the case of a file that cannot be read, not of one
  // that is missing.
  site_.WriteFile("KVS/SETUP/ADM.WDP", "");
  for (const char* program : {"mailhub-gammalink", "mailhub-cfax", "outtray", "sheetout"}) {
    RunResult r = RunBuiltProgram(site_, program, {});
    EXPECT_EQ(r.status, 13) << program << ": " << r.err;
    EXPECT_NE(r.err.find("SETUPMGR - Cannot read admin file: "), std::string::npos) << r.err;
    EXPECT_FALSE(site_.Exists("FAXGATE.WDG")) << program;
  }
  // 1396 zero bytes are enough to get past the admin file, so the runs now fail at SRV.WDP, whose
  // 100 bytes do not give a readable header. Only the two mailhub programs are tried, being the
  // ones that ask for that file on a bare site.
  site_.WriteFile("KVS/SETUP/ADM.WDP", std::string(246 + 1150, '\0'));
  site_.WriteFile("KVS/SETUP/SRV.WDP", std::string(100, 'x'));
  for (const char* program : {"mailhub-gammalink", "mailhub-cfax"}) {
    RunResult r = RunBuiltProgram(site_, program, {});
    EXPECT_EQ(r.status, 1) << program << ": " << r.err;
    EXPECT_NE(r.err.find("SETUPMGR - Cannot read header: "), std::string::npos) << r.err;
    // The run stops without its usual closing line, and the missing OUTLIST shows that it never
    // came to the lists.
    EXPECT_EQ(r.out.find("End execution"), std::string::npos) << program;
    EXPECT_FALSE(site_.Exists("KVS/TRANSITLIST/OUTLIST")) << program;
  }
}

}  // namespace
