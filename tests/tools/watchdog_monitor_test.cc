/*
 * Checks the alarm monitor at three levels: argument parsing, single polls under a fake clock, and
 * the built program run through a shell. The fixture writes a state file whose alarm was set at
 * 23:50:30 for 00:30:30, and each test moves now_ around that moment. Polls run either through
 * RunOnce, which takes the command-line path, or on a WatchdogMonitor object when several polls
 * must share its memory. Results are read back from three places: the state file, the log and the
 * record the restart script keeps of its arguments.
 */
#include "tools/watchdog_monitor.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/host_file.h"
#include "lib/watchdog_state.h"
#include "tests/support/local_moment.h"
#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

namespace fs = std::filesystem;

// A site whose drive root holds the alarm state, a restart script that
// records its arguments and exits 3, and a clock the test sets.
class WatchdogMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected log lines hold literal local times, so the zone is pinned to UTC before any
    // time is made.
    setenv("TZ", "UTC0", 1);
    tzset();
    // The clock reads now_ through this, so a test moves time just by assigning now_.
    dos::SetClockForTest([this] { return now_; });
    // Each argument goes on a line of its own in restart.sh.ran. Run without arguments, printf
    // still writes one bare newline, which is why some tests expect "\n" as proof of a run.
    site_.WriteFile("restart.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.ran\"\nexit 3\n");
    fs::permissions(site_.Host("restart.sh"), fs::perms::owner_all);
    script_ = site_.Host("restart.sh");
    log_ = site_.Host("monitor.log");
    // Set at 23:50:30 for 00:30:30.
    set_at_ = testing::LocalMoment(2026, 3, 14, 23, 50, 30);
    due_ = testing::LocalMoment(2026, 3, 15, 0, 30, 30);
  }
  // The clock function captures the fixture, so it must be gone before the fixture is.
  void TearDown() override { dos::SetClockForTest(nullptr); }

  void WriteState(FarPointer vector, bool alarm = true) {
    WatchdogState state;
    // The time is given in hex digits that read like the decimal ones: 0x30 stands for 30. With
    // alarm false the state carries the vector alone.
    if (alarm) SetClockAlarm(&state, 0x00, 0x30, 0x30, set_at_);
    state.vector = vector;
    site_.WriteFile("FAXGATE.WDG", FormatWatchdogState(state));
  }
  int RunOnce(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--once", "--log", log_};
    // Extra options must stand before "--", since everything behind it belongs to the command.
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"--", script_, "a b", "c"});
    return RunWatchdogMonitor(args);
  }
  // Gives "" as long as the script has not run.
  std::string Ran() const { return site_.ReadFile("restart.sh.ran"); }
  std::string Log() const { return site_.ReadFile("monitor.log"); }

  testing::TempSite site_;
  std::time_t now_ = 0;
  std::time_t set_at_ = 0;
  // Forty minutes after set_at_ and past midnight, so the due time falls on the next day.
  std::time_t due_ = 0;
  std::string script_;
  std::string log_;
};

TEST(WatchdogMonitorArgsTest, ParsesOptionsAndCommand) {
  MonitorOptions o;
  std::string error;
  // --force stands behind "--" and must reach the command instead of being refused as an unknown
  // option.
  ASSERT_TRUE(ParseMonitorArgs({"--state", "/s", "--interval", "30", "--once", "--log", "/l", "--",
                                "/sbin/reboot", "--force"},
                               &o, &error))
      << error;
  EXPECT_EQ(o.state_path, "/s");
  EXPECT_EQ(o.interval, 30);
  EXPECT_TRUE(o.once);
  EXPECT_EQ(o.log_path, "/l");
  EXPECT_EQ(o.command, (std::vector<std::string>{"/sbin/reboot", "--force"}));

  // Parses into the same o on purpose: the interval must return from 30 to 10 and once to false,
  // so nothing carries over from an earlier parse.
  ASSERT_TRUE(ParseMonitorArgs({"reboot"}, &o, &error)) << error;
  EXPECT_EQ(o.command, std::vector<std::string>{"reboot"});
  EXPECT_EQ(o.interval, 10);
  EXPECT_FALSE(o.once);
  EXPECT_TRUE(o.state_path.empty());
}

// The interval cases stand just outside both ends of the range, 0 and 86401, and add a number with
// a unit behind it.
TEST(WatchdogMonitorArgsTest, BadUsageIsRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{}, "no restart command given"},
      {{"--once", "--"}, "no restart command given"},
      {{"--state"}, "--state needs a value"},
      {{"--log", "", "--", "x"}, "--log needs a value"},
      {{"--interval", "0", "--", "x"}, "--interval needs a number of seconds from 1 to 86400"},
      {{"--interval", "5s", "--", "x"}, "--interval needs a number of seconds from 1 to 86400"},
      {{"--interval", "86401", "--", "x"}, "--interval needs a number of seconds from 1 to 86400"},
      {{"--bogus", "--", "x"}, "unknown option --bogus"},
  };
  for (const Case& c : cases) {
    MonitorOptions o;
    std::string error;
    EXPECT_FALSE(ParseMonitorArgs(c.args, &o, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  ::testing::internal::CaptureStderr();
  // Through the whole tool the same mistake ends in status 2 with the usage on stderr.
  EXPECT_EQ(RunWatchdogMonitor({"--once"}), 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("usage: faxgate-watchdog"), std::string::npos) << err;
}

TEST_F(WatchdogMonitorTest, DueAlarmWithRestartVectorRunsTheCommandOnce) {
  WriteState(kRestartEntry);
  now_ = due_ + 3;  // the poll missed the exact second
  EXPECT_EQ(RunOnce(), 0);
  // "a b" on one line shows that the argument arrived whole and was not split at its blank.
  EXPECT_EQ(Ran(), "a b\nc\n");
  // The log quotes only the argument that has a blank. The script's status 3 is logged but does
  // not become the monitor's own, as RunOnce gave 0.
  EXPECT_EQ(Log(),
            "2026-03-15 00:30:33 alarm 00:30:30 (set 2026-03-14 23:50:30) is due and the vector "
            "points at FFFF:0000: running the restart command " +
                script_ +
                " \"a b\" c\n"
                "2026-03-15 00:30:33 restart command ended with status 3\n");
  WatchdogState state;
  std::string why;
  ASSERT_TRUE(ParseWatchdogState(site_.ReadFile("FAXGATE.WDG"), &state, &why)) << why;
  // Firing clears the alarm and keeps the vector.
  EXPECT_FALSE(state.alarm_set);
  EXPECT_EQ(state.vector, kRestartEntry);

  // Cleared: a later poll does nothing.
  now_ += 3600;
  EXPECT_EQ(RunOnce(), 0);
  EXPECT_EQ(Ran(), "a b\nc\n");
}

// The cases are one second before the due time, the very moment of setting, and no alarm at all
// with the clock a day later. Comparing the file before and after shows that an idle poll changes
// nothing in it.
TEST_F(WatchdogMonitorTest, AlarmNotDueOrAbsentDoesNothing) {
  struct Case {
    bool alarm;
    std::time_t now;
  } cases[] = {{true, due_ - 1}, {true, set_at_}, {false, due_ + 86400}};
  for (const Case& c : cases) {
    WriteState(kRestartEntry, c.alarm);
    std::string before = site_.ReadFile("FAXGATE.WDG");
    now_ = c.now;
    WatchdogMonitor monitor({.state_path = site_.Host("FAXGATE.WDG"), .log_path = log_,
                             .command = {script_}});
    EXPECT_EQ(monitor.Poll(), PollResult::kIdle);
    EXPECT_EQ(site_.ReadFile("FAXGATE.WDG"), before);
  }
  // A missing state file counts as no alarm: status 0, no file created and nothing logged.
  std::remove(site_.Host("FAXGATE.WDG").c_str());
  EXPECT_EQ(RunOnce(), 0);
  EXPECT_FALSE(site_.Exists("FAXGATE.WDG"));
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(Log(), "");
}

TEST_F(WatchdogMonitorTest, DueAlarmWithVectorElsewhereFiresWithoutEffect) {
  WriteState(kBiosAlarmHandler);
  // Exactly the due second already counts as due; the idle test covers the second before it.
  now_ = due_;
  WatchdogMonitor monitor({.log_path = log_, .command = {script_}});
  EXPECT_EQ(monitor.Poll(), PollResult::kFiredWithoutEffect);
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(Log(),
            "2026-03-15 00:30:30 alarm 00:30:30 (set 2026-03-14 23:50:30) is due and the vector "
            "points at F000:FF53: the alarm fires without effect\n");
  WatchdogState state;
  std::string why;
  ASSERT_TRUE(ParseWatchdogState(site_.ReadFile("FAXGATE.WDG"), &state, &why)) << why;
  // The alarm is used up although the command did not run, so it will not come due again at the
  // next poll.
  EXPECT_FALSE(state.alarm_set);
  EXPECT_EQ(state.vector, kBiosAlarmHandler);
}

TEST_F(WatchdogMonitorTest, DueAlarmIsLeftAloneWhileAProgramRearms) {
  WriteState(kRestartEntry);
  const std::string state_path = site_.Host("FAXGATE.WDG");
  const std::string before = site_.ReadFile("FAXGATE.WDG");
  now_ = due_;
  WatchdogMonitor monitor({.state_path = state_path, .log_path = log_, .command = {script_}});
  {
    // A program between its read and its replace of the state.
    dos::HostDirectoryLock rearm;
    // The lock is held by another object in this same process and must still keep the monitor out.
    ASSERT_EQ(rearm.Lock(state_path, false), 0);
    EXPECT_EQ(monitor.Poll(), PollResult::kIdle);
    EXPECT_EQ(site_.ReadFile("FAXGATE.WDG"), before);
    EXPECT_EQ(Ran(), "");
  }
  // Leaving the block released the lock, so the alarm that was put off fires now.
  EXPECT_EQ(monitor.Poll(), PollResult::kRestarted);
  EXPECT_EQ(Ran(), "\n");
  // The monitor holds the lock no longer than it needs.
  dos::HostDirectoryLock next;
  EXPECT_EQ(next.Lock(state_path, false), 0);
}

// One poll gives way to the lock holder. When the next poll finds the same alarm still due and the
// lock still held, it fires anyway, so a hung program cannot hold off the restart.
TEST_F(WatchdogMonitorTest, LockHeldOverTwoPollsOfTheSameAlarmDoesNotStopIt) {
  WriteState(kRestartEntry);
  const std::string state_path = site_.Host("FAXGATE.WDG");
  now_ = due_;
  WatchdogMonitor monitor({.state_path = state_path, .log_path = log_, .command = {script_}});
  // A program that hangs holding the lock.
  dos::HostDirectoryLock stuck;
  ASSERT_EQ(stuck.Lock(state_path, false), 0);
  EXPECT_EQ(monitor.Poll(), PollResult::kIdle);
  now_ += 10;
  EXPECT_EQ(monitor.Poll(), PollResult::kRestarted);
  EXPECT_EQ(Ran(), "\n");
  EXPECT_NE(Log().find("stays locked by another program"), std::string::npos) << Log();
  // The alarm is cleared too, although the lock was never obtained.
  EXPECT_NE(site_.ReadFile("FAXGATE.WDG").find("alarm none"), std::string::npos);
}

TEST_F(WatchdogMonitorTest, AlarmThatCannotBeClearedFiresAndIsToldOnce) {
  // The replacement beside the file would get a name too long to create.
  const std::string name(250, 'W');
  WatchdogState state;
  ASSERT_FALSE(SetClockAlarm(&state, 0x00, 0x30, 0x30, set_at_));
  state.vector = kRestartEntry;
  site_.WriteFile(name, FormatWatchdogState(state));
  now_ = due_;
  WatchdogMonitor monitor({.state_path = site_.Host(name), .log_path = log_, .command = {script_}});
  EXPECT_EQ(monitor.Poll(), PollResult::kRestarted);
  EXPECT_TRUE(monitor.last_poll_failed());
  const std::string log = Log();
  EXPECT_NE(log.find("cannot clear the alarm in " + site_.Host(name) + ": File name too long"),
            std::string::npos)
      << log;
  // The file still holds a due alarm, so the monitor has to remember that it fired. Later polls
  // stay idle and add no log line, yet last_poll_failed keeps reporting the trouble.
  for (int i = 0; i < 2; ++i) {
    now_ += 10;
    EXPECT_EQ(monitor.Poll(), PollResult::kIdle);
    EXPECT_TRUE(monitor.last_poll_failed());
  }
  EXPECT_EQ(Ran(), "\n");
  EXPECT_EQ(Log(), log);
}

TEST_F(WatchdogMonitorTest, FindsTheStateOfTheCurrentDriveIgnoringCase) {
  WriteState(kRestartEntry);
  fs::rename(site_.Host("FAXGATE.WDG"), site_.Host("faxgate.wdg"));
  now_ = due_;
  EXPECT_EQ(RunOnce(), 0);  // no --state: the drive table names it
  EXPECT_EQ(Ran(), "a b\nc\n");
  // The cleared state went back under the lower-case name; no second file appeared beside it.
  EXPECT_FALSE(site_.Exists("FAXGATE.WDG"));
  EXPECT_NE(site_.ReadFile("faxgate.wdg").find("alarm none"), std::string::npos);
}

TEST_F(WatchdogMonitorTest, DamagedStateIsReportedOnceAndLeftAlone) {
  // The set line is missing, which makes the state invalid as a whole.
  site_.WriteFile("FAXGATE.WDG", "alarm 00:30:30\nvector FFFF:0000\n");
  now_ = due_;
  WatchdogMonitor monitor({.log_path = log_, .command = {script_}});
  EXPECT_EQ(monitor.Poll(), PollResult::kStateError);
  EXPECT_TRUE(monitor.last_poll_failed());
  EXPECT_EQ(monitor.Poll(), PollResult::kStateError);
  std::string log = Log();
  EXPECT_NE(log.find("is not an alarm state (alarm, set and vector lines are all needed)"),
            std::string::npos)
      << log;
  // The first newline is also the last character, so two failing polls logged one line.
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "logged more than once: " << log;
  EXPECT_EQ(site_.ReadFile("FAXGATE.WDG"), "alarm 00:30:30\nvector FFFF:0000\n");
  EXPECT_EQ(Ran(), "");
  EXPECT_EQ(RunOnce(), 1);
}

TEST_F(WatchdogMonitorTest, CommandThatCannotStartIsLogged) {
  WriteState(kRestartEntry);
  now_ = due_;
  WatchdogMonitor monitor({.log_path = log_, .command = {site_.Host("no-such-command")}});
  // A command that cannot start still counts as restarted and uses up the alarm, so it is not
  // tried again at each poll.
  EXPECT_EQ(monitor.Poll(), PollResult::kRestarted);
  EXPECT_NE(Log().find("restart command cannot be started: No such file or directory"),
            std::string::npos)
      << Log();
  EXPECT_NE(site_.ReadFile("FAXGATE.WDG").find("alarm none"), std::string::npos);
}

TEST_F(WatchdogMonitorTest, ProgramRunsTheCommandWhenDue) {
  dos::SetClockForTest(nullptr);
  WatchdogState state;
  // Set two days ago for midnight: long due by the real clock.
  ASSERT_FALSE(SetClockAlarm(&state, 0x00, 0x00, 0x00, std::time(nullptr) - 2 * 86400));
  state.vector = kRestartEntry;
  site_.WriteFile("FAXGATE.WDG", FormatWatchdogState(state));
  std::string program = std::string(FAXGATE_BIN_DIR) + "/faxgate-watchdog";
  // The single quotes keep the shell from splitting paths that contain blanks.
  std::string command = "'" + program + "' --once --log '" + log_ + "' -- '" + script_ + "' x";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Ran(), "x\n");
  EXPECT_NE(site_.ReadFile("FAXGATE.WDG").find("alarm none"), std::string::npos);

  status = std::system(("'" + program + "' --interval 0 -- x 2>/dev/null").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace faxgate
