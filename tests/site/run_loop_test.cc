// faxgate-run: what a round reports, and how the loop stops.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dos/host_dirs.h"
#include "dos/host_file.h"
#include "lib/list_format.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"
#include "tools/run_loop.h"

extern char** environ;

namespace {

using faxgate::testing::TempSite;
using faxgate::tools::CompareSnapshots;
using faxgate::tools::DescribeChanges;
using faxgate::tools::SiteSnapshot;

// Builds a snapshot by hand, so the comparison can be tested without a site or any programs. A
// number given twice in items keeps its last entry.
SiteSnapshot Snapshot(std::vector<std::pair<int, SiteSnapshot::Item>> items,
                      std::vector<std::string> incoming = {}, std::vector<std::string> queued = {}) {
  SiteSnapshot s;
  for (auto& [n, it] : items) s.outbound[n] = it;
  s.incoming.insert(incoming.begin(), incoming.end());
  s.queued.insert(queued.begin(), queued.end());
  return s;
}

// CompareSnapshots takes two pairs: the first gives the outbound and received counts, the second,
// taken around printing, the printed count.
TEST(RunLoopTest, ARoundSaysWhatChanged) {
  using faxgate::kStatusPending;
  using faxgate::kStatusRejected;
  using faxgate::kStatusSent;
  using faxgate::kStatusSubmitted;
  // Each outbound fax shows one kind of change. Fax 4 stays pending while its number drops from 3
  // to 2, which is a retry; fax 3 drops from 1 to 0 but turns rejected, so it counts only as that.
  // Fax 5 is the same on both sides and adds nothing.
  const SiteSnapshot before = Snapshot({{1, {kStatusPending, 3}},
                                        {2, {kStatusSubmitted, 3}},
                                        {3, {kStatusPending, 1}},
                                        {4, {kStatusPending, 3}},
                                        {5, {kStatusSent, 3}}},
                                       {"1.DCX", "2.DCX"});
  const SiteSnapshot after = Snapshot({{1, {kStatusSubmitted, 3}},  // submitted
                                       {2, {kStatusSent, 3}},       // sent
                                       {3, {kStatusRejected, 0}},   // rejected, not retried
                                       {4, {kStatusPending, 2}},    // retried
                                       {5, {kStatusSent, 3}},       // unchanged
                                       {6, {kStatusPending, 3}}},   // new
                                      {"2.DCX", "3.DCX"});  // one came, one was taken away
  // A name that vanishes from the queue counts as printed, here A1P001.TIF; the newly queued
  // A3P001.TIF isn't counted at all.
  const SiteSnapshot before_print = Snapshot({}, {}, {"A1P001.TIF", "A2P001.TIF"});
  const SiteSnapshot after_print = Snapshot({}, {}, {"A2P001.TIF", "A3P001.TIF"});
  EXPECT_EQ(DescribeChanges(CompareSnapshots(before, after, before_print, after_print)),
            "1 new, 1 submitted, 1 sent, 1 retried, 1 rejected, 1 received, 1 printed");
  // Equal snapshots make every count zero, and zero counts are left out of the text.
  EXPECT_EQ(DescribeChanges(CompareSnapshots(before, before, after_print, after_print)),
            "nothing changed");
}

// A place for the loop's program with stand-ins beside it, since the loop
// takes the site's programs from its own folder.
class StandInLoop {
 public:
  // The loop's program is copied into the site's bin folder, because run from its build folder it
  // would start the real programs there. The site is held by reference and must outlive this
  // object.
  explicit StandInLoop(const TempSite& site) : site_(site), bin_(site.Host("bin")) {
    dos::MakeHostDirectories(bin_);
    EXPECT_EQ(dos::CopyHostFile(std::string(FAXGATE_BIN_DIR) + "/faxgate-run", bin_ + "/faxgate-run"),
              0);
    site.MakeDir("KVS/SETUP");
    site.WriteFile("GAMMA/GCL.EXE", "#!/bin/sh\nexit 0\n");
    chmod(site.Host("GAMMA/GCL.EXE").c_str(), 0755);
  }

  void StandIn(const std::string& name, const std::string& body) {
    const std::string path = bin_ + "/" + name;
    site_.WriteFile("bin/" + name, "#!/bin/sh\n" + body);
    // The kernel refuses to start a script without the execute bit.
    chmod(path.c_str(), 0755);
  }

  // Starts the loop in a process group of its own (as a shell's job).
  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {bin_ + "/faxgate-run"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> a;
    // These pointers refer into argv's strings, so argv must not change or go away before the
    // spawn.
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Group 0 means a new group whose id is the child's own pid, which lets a test signal the
    // whole group with kill(-pid). The flag set next is needed for this value to take effect.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // O_TRUNC empties the output at each start, so a test that starts the loop twice doesn't find
    // the first run's lines in the second.
    posix_spawn_file_actions_addopen(&fa, 1, site_.Host("loop.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, a[0], &fa, &attr, a.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    return pid;
  }

  // Waits until the site file holds text (at most 10 seconds).
  bool WaitFor(const std::string& file, const std::string& text) {
    // 1000 tries 10 ms apart make the ten seconds; the wait ends at the first match.
    for (int i = 0; i < 1000; ++i) {
      if (site_.ReadFile(file).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  const TempSite& site_;
  std::string bin_;
};

// Gives -1 if the process was killed by a signal, so a test that expects 0 after sending one also
// proves that the loop caught it and ended by itself.
int WaitStatus(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The pass stand-in says which process group it runs in, then takes a
// while; the others note that they ran.
void StandInSite(StandInLoop* loop) {
  // Field 5 of /proc/PID/stat is the process group. The first mark is written before the
  // one-second sleep and the other after it, so a test that has seen "pass " can send its signal
  // while the program is still running.
  loop->StandIn("mailhub-gammalink",
                "echo \"pass $(cut -d' ' -f5 /proc/$$/stat)\" >> ../marks\n"
                "sleep 1\necho 'pass finished' >> ../marks\n");
  loop->StandIn("outtray", "echo outtray >> ../marks\n");
}

TEST(RunLoopTest, SigtermLetsTheRunningProgramFinishAndStopsBeforeTheNext) {
  TempSite site;
  StandInLoop loop(site);
  StandInSite(&loop);
  // With no pause, a signal that was missed would show up as further programs being run.
  pid_t pid = loop.Start({"--pause", "0"});
  ASSERT_TRUE(loop.WaitFor("marks", "pass "));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitStatus(pid), 0);
  const std::string marks = site.ReadFile("marks");
  EXPECT_NE(marks.find("pass finished"), std::string::npos) << marks;
  EXPECT_EQ(marks.find("outtray"), std::string::npos) << marks;
  const std::string out = site.ReadFile("loop.out");
  // A round cut short is still reported, with a note that it didn't reach its end.
  EXPECT_NE(out.find("run 1: nothing changed; stopped before the round's end"), std::string::npos)
      << out;
  EXPECT_NE(out.find("stopped by SIGTERM"), std::string::npos) << out;
  // The pass ran in a process group of its own, not the loop's.
  const size_t at = marks.find("pass ") + 5;
  // The first "pass " is followed by the group number. The loop leads its own group, so its pid is
  // also its group id, and an equal number would mean that the pass shared it.
  EXPECT_NE(std::stol(marks.substr(at)), static_cast<long>(pid)) << marks;
}

TEST(RunLoopTest, TheBreakKeyReachesTheLoopAloneAndAPauseEndsAtOnce) {
  TempSite site;
  StandInLoop loop(site);
  StandInSite(&loop);
  pid_t pid = loop.Start({"--pause", "60"});
  ASSERT_TRUE(loop.WaitFor("marks", "pass "));
  // Ctrl-C at a terminal signals the whole foreground process group.
  ASSERT_EQ(kill(-pid, SIGINT), 0);
  // If the pass were in the loop's group, the interrupt would kill its sleep too, and the
  // finishing mark checked next could be missing.
  EXPECT_EQ(WaitStatus(pid), 0);
  EXPECT_NE(site.ReadFile("marks").find("pass finished"), std::string::npos);
  EXPECT_NE(site.ReadFile("loop.out").find("stopped by SIGINT"), std::string::npos);

  // Stopped in its pause, the loop ends without waiting the pause out.
  site.WriteFile("marks", "");
  // The marks were emptied first, so the waits below can't be met by what the earlier loop left.
  pid = loop.Start({"--pause", "60"});
  ASSERT_TRUE(loop.WaitFor("marks", "outtray"));
  // The report comes after the round's last program, so once it appears the loop is at or about to
  // enter its 60-second pause.
  ASSERT_TRUE(loop.WaitFor("loop.out", "run 1:"));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitStatus(pid), 0);
  // Five seconds allow for a slow machine yet stay far below the 60 of a full pause.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(site.ReadFile("loop.out").find("run 2:"), std::string::npos);
}

// A failed program doesn't break off the round: the pass ends with 4, outtray still runs, and the
// loop passes the failure on as its own status 1.
TEST(RunLoopTest, OnceRunsOneRoundAndReportsAFailedProgram) {
  TempSite site;
  StandInLoop loop(site);
  loop.StandIn("mailhub-gammalink", "echo pass >> ../marks\nexit 4\n");
  loop.StandIn("outtray", "echo outtray >> ../marks\n");
  pid_t pid = loop.Start({"--once"});
  EXPECT_EQ(WaitStatus(pid), 1);
  // The exact text shows that each program ran once, and in this order.
  EXPECT_EQ(site.ReadFile("marks"), "pass\nouttray\n");
  const std::string out = site.ReadFile("loop.out");
  EXPECT_NE(out.find("run 1: nothing changed; mailhub-gammalink ended with status 4"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("run 2:"), std::string::npos);

  // Started in the drive root instead of the gateway root it runs nothing.
  site.WriteFile("marks", "");
  auto root = faxgate::testing::RunShellCommand(
      site, "cd .. && " + faxgate::testing::ShellQuote(site.Host("bin/faxgate-run")) + " --once");
  // 2 marks a loop that refused to start, as opposed to 1 for a round in which a program failed.
  EXPECT_EQ(root.status, 2);
  EXPECT_NE(root.err.find("run faxgate-run in the gateway root"), std::string::npos) << root.err;
  EXPECT_EQ(site.ReadFile("marks"), "");
}

}  // namespace
