/*
 * These tests follow the watchdog from its arithmetic up to whole program runs. RearmAlarm is
 * checked against a recording machine, the state functions against text and moments written out by
 * hand, and ArmWatchdog and RearmWatchdog against a temporary site or a fake device. ArmWatchdog
 * takes its mode from FAXGATE_WATCHDOG: in alarm mode it writes the alarm and its vector to
 * FAXGATE.WDG, in device mode it sets and pings a device, and when off it does neither.
 * RearmWatchdog repeats the last period and so needs an ArmWatchdog before it. The time zone, the
 * environment, the test clock and the record of the run belong to the whole process, so tests must
 * set or reset what they rely on.
 */
#include "lib/watchdog.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <climits>
#include <regex>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/host_file.h"
#include "dos/watchdog_device.h"
#include "lib/watchdog_state.h"
#include "tests/support/local_moment.h"
#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

using testing::LocalMoment;

// Changing TZ alone does not reach the C library's stored zone; tzset loads it. The zone stays in
// force after the test, which is why tests that choose another one go back to UTC0 at their end.
void SetTimeZone(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
}

// The exact bytes of a state file, with CR LF line ends. The moment of setting is passed as text,
// in seconds since 1970, and the vector as segment:offset in capital hex digits.
std::string FileText(const char* alarm, const std::string& set, const char* vector) {
  return std::string("# faxgate clock alarm and alarm interrupt vector\r\n") + "alarm " + alarm +
         "\r\nset " + set + "\r\nvector " + vector + "\r\n";
}

// A site in alarm mode with a clock that stands still where the test puts it.
class WatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The zone comes first because LocalMoment reads its arguments as local time. The clock
    // function looks at now_ on each call, so a test moves time just by assigning to it.
    SetTimeZone("UTC0");
    setenv("FAXGATE_WATCHDOG", "alarm", 1);
    ResetWatchdogForTest();
    dos::SetClockForTest([this] { return now_; });
    now_ = LocalMoment(2026, 3, 14, 10, 15, 0);
  }
  void TearDown() override {
    // The clock function holds a pointer to this fixture, so it must be gone before the fixture
    // is.
    dos::SetClockForTest(nullptr);
    ResetWatchdogForTest();
  }

  std::string StateText() const { return site_.ReadFile("FAXGATE.WDG"); }
  // A parse failure is recorded but does not stop the test; the caller then gets whatever the
  // state holds, so later checks may fail as well.
  WatchdogState ReadState() const {
    WatchdogState state;
    std::string why;
    EXPECT_TRUE(ParseWatchdogState(StateText(), &state, &why)) << why;
    return state;
  }
  void WriteState(const WatchdogState& state) const {
    site_.WriteFile("FAXGATE.WDG", FormatWatchdogState(state));
  }

  testing::TempSite site_;
  std::time_t now_ = 0;
};

// Records the BIOS calls of a re-arm, in order.
class RecordingMachine : public AlarmMachine {
 public:
  explicit RecordingMachine(FarPointer vector) : vector_(vector) {}
  // Reading the vector leaves no entry in calls, so the lists the tests compare hold only actions
  // that change something.
  FarPointer GetAlarmVector() override { return vector_; }
  void SetAlarmVector(FarPointer vector) override {
    vector_ = vector;
    char buf[32];
    std::snprintf(buf, sizeof buf, "vector %04X:%04X", FarSegment(vector), FarOffset(vector));
    calls.push_back(buf);
  }
  void CancelAlarm() override { calls.push_back("cancel"); }
  // True means refused, as with SetClockAlarm. The call is recorded in either case. The arguments
  // are packed decimal, so printing them in hex shows the time as read: 0x23 appears as 23.
  bool SetAlarm(uint8_t ch, uint8_t cl, uint8_t dh) override {
    char buf[32];
    std::snprintf(buf, sizeof buf, "set %02X %02X %02X", ch, cl, dh);
    calls.push_back(buf);
    return refuse;
  }

  std::vector<std::string> calls;
  bool refuse = false;

 private:
  FarPointer vector_;
};

dos::LocalTime TimeOfDay(int hour, int minute, int second) {
  dos::LocalTime l;
  l.hour = hour;
  l.minute = minute;
  l.second = second;
  return l;
}

// Each decimal digit fills four bits, so 59 becomes 0x59. Values outside 0 to 99 encode to 0xFF,
// which is no valid pair of digits, and a byte with a digit above 9, in either half, decodes to
// -1.
TEST(WatchdogBcdTest, PackedDigitsBothWays) {
  struct Case {
    int value;
    uint8_t bcd;
  } cases[] = {{0, 0x00}, {9, 0x09}, {10, 0x10}, {23, 0x23}, {30, 0x30}, {59, 0x59}, {99, 0x99}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeBcd(c.value), c.bcd) << c.value;
    EXPECT_EQ(DecodeBcd(c.bcd), c.value) << c.value;
  }
  EXPECT_EQ(EncodeBcd(-1), 0xFF);
  EXPECT_EQ(EncodeBcd(100), 0xFF);
  EXPECT_EQ(DecodeBcd(0x1A), -1);
  EXPECT_EQ(DecodeBcd(0xA0), -1);
}

TEST(WatchdogAlarmTest, AlarmTimeIsNowPlusPeriodAsTimeOfDay) {
  struct Case {
    int hour, minute, second, period;
    const char* calls;  // the set-alarm call with CH CL DH
  } cases[] = {
      {23, 50, 30, 40, "set 00 30 30"},    // past midnight
      {10, 15, 0, 90, "set 11 45 00"},
      {10, 15, 0, 1500, "set 11 15 00"},   // a day and an hour, wrapped
      {10, 15, 0, 1440, "set 10 15 00"},   // a whole day: the same second
      {10, 15, 7, 10080, "set 10 15 07"},  // a week
      {10, 15, 0, 45, "set 11 00 00"},     // exactly onto the hour
      {22, 30, 59, 5, "set 22 35 59"},     // no carry
      {0, 0, 0, 59, "set 00 59 00"},
      {10, 15, 0, INT_MAX, "set 12 22 00"},  // no overflow on the way
  };
  // Minutes wrap at 1440 and seconds pass through: 23:50 is minute 1430, plus 40 is 1470, which
  // leaves 30, or 00:30. INT_MAX leaves 127 minutes, so 10:15 becomes 12:22; adding it to the 615
  // minutes of 10:15 before wrapping would overflow an int.
  for (const Case& c : cases) {
    RecordingMachine machine(kBiosAlarmHandler);
    WatchdogRun run;
    run.period = c.period;
    EXPECT_EQ(RearmAlarm(&machine, &run, TimeOfDay(c.hour, c.minute, c.second)), 0);
    ASSERT_EQ(machine.calls.size(), 3u);
    // The set call is the middle one of three, between the cancel and the change of the vector.
    EXPECT_EQ(machine.calls[1], c.calls) << c.hour << ":" << c.minute << " + " << c.period;
  }
}

// The first re-arm saves the vector it finds and then takes it. The second puts the saved one back
// before it cancels and sets anew, and must not save FFFF:0000 over it, or the original would be
// lost.
TEST(WatchdogAlarmTest, SecondRearmPutsTheFoundVectorBackFirst) {
  RecordingMachine machine(MakeFarPointer(0x1234, 0x5678));
  WatchdogRun run;
  run.period = 40;
  RearmAlarm(&machine, &run, TimeOfDay(10, 15, 0));
  EXPECT_EQ(machine.calls,
            (std::vector<std::string>{"cancel", "set 10 55 00", "vector FFFF:0000"}));
  machine.calls.clear();

  RearmAlarm(&machine, &run, TimeOfDay(10, 20, 0));
  EXPECT_EQ(machine.calls, (std::vector<std::string>{"vector 1234:5678", "cancel", "set 11 00 00",
                                                     "vector FFFF:0000"}));
  EXPECT_TRUE(run.vector_saved);
  EXPECT_EQ(run.saved_vector, MakeFarPointer(0x1234, 0x5678));
}

// When the vector already points to the restart entry there is nothing to save or change, so a
// re-arm is only a cancel and a set. With vector_saved still false, the second round has nothing
// to put back either.
TEST(WatchdogAlarmTest, VectorFoundAtRestartEntryIsKeptAndNothingSaved) {
  RecordingMachine machine(kRestartEntry);
  WatchdogRun run;
  run.period = 40;
  for (int i = 0; i < 2; ++i) {
    RearmAlarm(&machine, &run, TimeOfDay(10, 15, i));
    ASSERT_EQ(machine.calls.size(), 2u);
    EXPECT_EQ(machine.calls[0], "cancel");
    machine.calls.clear();
  }
  EXPECT_FALSE(run.vector_saved);
  EXPECT_EQ(machine.GetAlarmVector(), kRestartEntry);
}

// The caller learns of the refusal from the result, yet the vector is taken over and the old one
// saved just as after a success.
TEST(WatchdogAlarmTest, RefusedAlarmStillTakesTheVector) {
  RecordingMachine machine(kBiosAlarmHandler);
  machine.refuse = true;
  WatchdogRun run;
  run.period = 40;
  EXPECT_NE(RearmAlarm(&machine, &run, TimeOfDay(10, 15, 0)), 0);
  EXPECT_EQ(machine.GetAlarmVector(), kRestartEntry);
  EXPECT_EQ(run.saved_vector, kBiosAlarmHandler);
}

// A refusal must leave the whole state as it was, the moment of setting included, which is why the
// complete structs are compared.
TEST(WatchdogClockTest, SetAlarmRefusesWhileOneIsSetAndBadTimes) {
  WatchdogState state;
  EXPECT_FALSE(SetClockAlarm(&state, 0x10, 0x55, 0x00, 1000));
  EXPECT_TRUE(state.alarm_set);
  EXPECT_EQ(state.set_at, 1000);
  WatchdogState before = state;
  EXPECT_TRUE(SetClockAlarm(&state, 0x11, 0x00, 0x00, 2000));
  EXPECT_EQ(state, before);

  // Without this cancel the bad times below would be refused merely because an alarm is set. They
  // cover each part just past its range, a digit above 9 and the 0xFF that EncodeBcd gives for a
  // value it cannot encode.
  CancelClockAlarm(&state);
  EXPECT_FALSE(state.alarm_set);
  struct Bad {
    uint8_t h, m, s;
  } bad[] = {{0x24, 0x00, 0x00}, {0x23, 0x60, 0x00}, {0x23, 0x59, 0x60}, {0x0A, 0x00, 0x00},
             {0xFF, 0xFF, 0xFF}};
  for (const Bad& b : bad) {
    EXPECT_TRUE(SetClockAlarm(&state, b.h, b.m, b.s, 3000)) << int(b.h);
    EXPECT_FALSE(state.alarm_set);
  }
}

TEST_F(WatchdogTest, ArmWritesTheStateFile) {
  now_ = LocalMoment(2026, 3, 14, 23, 50, 30);
  EXPECT_EQ(ArmWatchdog(40).code(), 0);
  EXPECT_EQ(StateText(), FileText("00:30:30", std::to_string(now_), "FFFF:0000"));
  // FAXGATE.WD$ is the replacement file, and it must be gone once the state is in place.
  EXPECT_FALSE(site_.Exists("FAXGATE.WD$"));
  EXPECT_TRUE(WatchdogRunForTest().vector_saved);
  EXPECT_EQ(WatchdogRunForTest().saved_vector, kBiosAlarmHandler);
  // The lock that keeps the monitor off the state is not kept.
  dos::HostDirectoryLock monitor;
  // Zero means the lock was obtained, which could not happen if ArmWatchdog still held it.
  EXPECT_EQ(monitor.Lock(site_.Host("FAXGATE.WDG"), false), 0);
}

// The 90 minutes given to ArmWatchdog also serve the later re-arm: 10:15 gives 11:45, and ten
// minutes on, 11:55. The vector saved is the 0070:1234 from before the run, not the FFFF:0000 that
// the first arming wrote.
TEST_F(WatchdogTest, RearmsMoveTheAlarmAndKeepTheVectorFoundBeforeTheRun) {
  WatchdogState found;
  found.vector = MakeFarPointer(0x0070, 0x1234);
  WriteState(found);

  ASSERT_EQ(ArmWatchdog(90).code(), 0);
  EXPECT_EQ(StateText(), FileText("11:45:00", std::to_string(now_), "FFFF:0000"));
  now_ += 600;
  ASSERT_EQ(RearmWatchdog(), 0);
  EXPECT_EQ(StateText(), FileText("11:55:00", std::to_string(now_), "FFFF:0000"));
  EXPECT_EQ(WatchdogRunForTest().saved_vector, MakeFarPointer(0x0070, 0x1234));

  // The next program run finds the vector taken and leaves it so.
  ResetWatchdogForTest();
  now_ += 60;
  // It is 10:26 by now, so 40 minutes lead to 11:06. The file already holds FFFF:0000, so this run
  // saves no vector.
  ASSERT_EQ(ArmWatchdog(40).code(), 0);
  ASSERT_EQ(RearmWatchdog(), 0);
  EXPECT_EQ(StateText(), FileText("11:06:00", std::to_string(now_), "FFFF:0000"));
  EXPECT_FALSE(WatchdogRunForTest().vector_saved);
}

// SetClockAlarm refuses while an alarm is pending, so arming works here only because it cancels
// first. The old 03:00 alarm and its moment of setting must both be replaced.
TEST_F(WatchdogTest, PendingAlarmIsReplacedNotRefused) {
  WatchdogState pending;
  ASSERT_FALSE(SetClockAlarm(&pending, 0x03, 0x00, 0x00, now_ - 3600));
  WriteState(pending);
  EXPECT_EQ(ArmWatchdog(40).code(), 0);
  WatchdogState state = ReadState();
  EXPECT_EQ(AlarmTimeText(state), "10:55:00");
  EXPECT_EQ(state.set_at, now_);
}

// A state that cannot be parsed is no reason to fail: arming starts from the defaults, with the
// BIOS handler as the vector found, and writes a complete file over the damaged one.
TEST_F(WatchdogTest, DamagedStateFileCountsAsAFreshMachine) {
  site_.WriteFile("FAXGATE.WDG", "alarm 10:");
  EXPECT_EQ(ArmWatchdog(40).code(), 0);
  EXPECT_EQ(StateText(), FileText("10:55:00", std::to_string(now_), "FFFF:0000"));
  EXPECT_EQ(WatchdogRunForTest().saved_vector, kBiosAlarmHandler);
}

TEST_F(WatchdogTest, UnwritableStateIsReportedAndNotFatal) {
  // A directory in the file's place: the replacement cannot land.
  site_.MakeDir("FAXGATE.WDG/X");
  ::testing::internal::CaptureStderr();
  // The directory is not empty, so a rename cannot replace it. The failure has to be reported, and
  // the replacement file must not be left lying about.
  EXPECT_NE(ArmWatchdog(40).code(), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\\FAXGATE.WDG cannot be written"), std::string::npos) << err;
  EXPECT_FALSE(site_.Exists("FAXGATE.WD$"));
  EXPECT_NE(RearmWatchdog(), 0);
}

// No period is known before the first arming, so the re-arm reports failure and must not create a
// state file from nothing.
TEST_F(WatchdogTest, RearmBeforeArmDoesNothing) {
  EXPECT_NE(RearmWatchdog(), 0);
  EXPECT_FALSE(site_.Exists("FAXGATE.WDG"));
}

// The stale file tells the modes apart: an armed alarm overwrites it, while off must leave it byte
// for byte as it was. An unset and an empty setting both mean alarm.
TEST_F(WatchdogTest, SettingChoosesTheMode) {
  const std::string stale = FileText("03:00:00", "100", "1234:0000");
  struct Case {
    const char* value;  // nullptr: unset
    bool arms_alarm;
  } cases[] = {{nullptr, true}, {"", true}, {"alarm", true}, {"off", false}};
  for (const Case& c : cases) {
    const char* name = c.value ? c.value : "unset";
    site_.WriteFile("FAXGATE.WDG", stale);
    ResetWatchdogForTest();
    if (c.value)
      setenv("FAXGATE_WATCHDOG", c.value, 1);
    else
      unsetenv("FAXGATE_WATCHDOG");
    EXPECT_EQ(ArmWatchdog(40).code(), 0) << name;
    EXPECT_EQ(RearmWatchdog(), 0) << name;
    if (c.arms_alarm)
      EXPECT_EQ(StateText(), FileText("10:55:00", std::to_string(now_), "FFFF:0000")) << name;
    else
      EXPECT_EQ(StateText(), stale) << name;
  }
  // Off creates nothing either.
  std::remove(site_.Host("FAXGATE.WDG").c_str());
  // The setting is still the last one of the loop, off.
  ASSERT_EQ(ArmWatchdog(40).code(), 0);
  EXPECT_EQ(RearmWatchdog(), 0);
  EXPECT_FALSE(site_.Exists("FAXGATE.WDG"));
}

// The first arming of a run refuses with kWatchdogFailStatus and a message
// on the standard error stream that matches `message` (a regular expression).
void ExpectFirstArmStops(int minutes, const std::string& message) {
  // Only the first arming of a run may stop the program, so the run record is cleared to make this
  // one the first. The message is searched for anywhere in the output, and characters such as
  // brackets in it need escaping.
  ResetWatchdogForTest();
  ::testing::internal::CaptureStderr();
  Result armed = ArmWatchdog(minutes);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(armed.code(), kWatchdogFailStatus) << message;
  EXPECT_TRUE(WatchdogStopsProgram(armed));
  EXPECT_TRUE(std::regex_search(err, std::regex(message))) << err;
}

// Settings must match exactly: a longer word, an unknown word, a device without a path and a
// shortened prefix are each refused, and none falls back to alarm mode.
TEST_F(WatchdogTest, UnknownSettingEndsTheProgram) {
  for (const char* value : {"alarms", "ON", "device:", "dev"}) {
    setenv("FAXGATE_WATCHDOG", value, 1);
    ExpectFirstArmStops(40, "FAXGATE_WATCHDOG=\"" + std::string(value) + "\" is not a watchdog setting");
  }
  EXPECT_FALSE(site_.Exists("FAXGATE.WDG"));
}

// Covers an ordinary file, a real device that is not a watchdog and a path that does not exist.
// Only the last fails at opening; the other two are found out afterwards.
TEST_F(WatchdogTest, DeviceThatIsNoWatchdogEndsTheProgram) {
  site_.WriteFile("NOTADEV", "");
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {site_.Host("NOTADEV"), "it is not a watchdog device"},
      {"/dev/null", "it is not a watchdog device"},
      {site_.Host("MISSING"), "cannot open it"},
  };
  for (const Case& c : cases) {
    setenv("FAXGATE_WATCHDOG", ("device:" + c.path).c_str(), 1);
    ExpectFirstArmStops(40, "the watchdog device " + c.path + " cannot be armed for 40 minutes: " + c.reason);
  }
  // Nothing was written to it, not even the magic close character.
  EXPECT_EQ(site_.ReadFile("NOTADEV"), "");
  EXPECT_FALSE(site_.Exists("FAXGATE.WDG"));
}

// A watchdog device that takes timeouts up to max_seconds (rounding up to
// whole granules) and counts what it was asked.
struct FakeDevice {
  int max_seconds = 0;
  int granule = 1;
  std::vector<int> asked;
  int pings = 0;

  void Install() {
    dos::SetWatchdogDeviceForTest(
        {[this](int* seconds) {
           // Records the timeout as requested, before the limit and the rounding change it. The
           // device answers through the same variable, which is how the caller learns what it
           // really took.
           asked.push_back(*seconds);
           if (*seconds > max_seconds) *seconds = max_seconds;
           *seconds = (*seconds + granule - 1) / granule * granule;
           return 0;
         },
         [this] {
           ++pings;
           return 0;
         }});
  }
  // The installed functions point to this object, so they must be removed before it goes away.
  ~FakeDevice() { dos::SetWatchdogDeviceForTest({}); }
};

// The device rounds 2400 up to (2400 + 6) / 7 * 7 = 2401, and a timeout a little longer than asked
// is accepted. Arming and re-arming each set the timeout and ping once, and the alarm's state file
// stays out of it.
TEST_F(WatchdogTest, DeviceIsSetToThePeriodAndPingedOnEveryRearm) {
  site_.WriteFile("WATCHDOG", "");
  setenv("FAXGATE_WATCHDOG", ("device:" + site_.Host("WATCHDOG")).c_str(), 1);
  FakeDevice device;
  device.max_seconds = 7 * 86400;
  device.granule = 7;  // 2400 seconds become 2401
  device.Install();
  EXPECT_EQ(ArmWatchdog(40).code(), 0);
  EXPECT_EQ(RearmWatchdog(), 0);
  EXPECT_EQ(device.asked, (std::vector<int>{2400, 2400}));
  EXPECT_EQ(device.pings, 2);
  EXPECT_EQ(site_.ReadFile("WATCHDOG"), "");
  EXPECT_FALSE(site_.Exists("FAXGATE.WDG"));
}

TEST_F(WatchdogTest, DeviceThatCannotTakeThePeriodEndsTheProgram) {
  site_.WriteFile("WATCHDOG", "");
  std::string path = site_.Host("WATCHDOG");
  setenv("FAXGATE_WATCHDOG", ("device:" + path).c_str(), 1);
  FakeDevice device;
  // The device cuts 2400 seconds down to 60 and still reports success, so the refusal has to come
  // from comparing what it took with what was asked.
  device.max_seconds = 60;
  device.Install();
  ExpectFirstArmStops(40, "the watchdog device " + path +
                  " cannot be armed for 40 minutes: it cannot take a timeout of 2400 seconds "
                  "\\(it took 60\\)");
}

TEST_F(WatchdogTest, DeviceFailingAtALaterArmDoesNotEndTheProgram) {
  site_.WriteFile("WATCHDOG", "");
  std::string path = site_.Host("WATCHDOG");
  setenv("FAXGATE_WATCHDOG", ("device:" + path).c_str(), 1);
  FakeDevice device;
  device.max_seconds = 7 * 86400;
  device.Install();
  ASSERT_EQ(ArmWatchdog(40).code(), 0);
  // The program is at work now (the print tool arms again before each job).
  device.max_seconds = 60;
  ::testing::internal::CaptureStderr();
  EXPECT_NE(ArmWatchdog(40).code(), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot be armed for 40 minutes: it cannot take a timeout of 2400 seconds"),
            std::string::npos)
      << err;
  // The failed arming keeps its period: the re-arm asks for 2400 seconds again and fails for the
  // same reason. Once the device accepts that again, arming succeeds, and the four requests
  // include the two that failed.
  EXPECT_NE(RearmWatchdog(), 0);
  device.max_seconds = 7 * 86400;
  EXPECT_EQ(ArmWatchdog(40).code(), 0);
  EXPECT_EQ(device.asked, (std::vector<int>{2400, 2400, 2400, 2400}));
}

// 2147483647 minutes are 128849018820 seconds, far more than an int can hold. The message shows
// the full product, so it has to be worked out in a wider type before it is judged.
TEST_F(WatchdogTest, PeriodTooLongForTheDeviceEndsTheProgram) {
  site_.WriteFile("WATCHDOG", "");
  std::string path = site_.Host("WATCHDOG");
  setenv("FAXGATE_WATCHDOG", ("device:" + path).c_str(), 1);
  FakeDevice device;
  device.max_seconds = INT_MAX;
  device.Install();
  ExpectFirstArmStops(INT_MAX, "the watchdog device " + path +
                  " cannot be armed for 2147483647 minutes: a timeout of 128849018820 seconds "
                  "is not possible");
}

TEST(WatchdogStateTest, TextRoundTripsAndToleratesLfAndComments) {
  WatchdogState state;
  ASSERT_FALSE(SetClockAlarm(&state, 0x00, 0x30, 0x30, 1773532230));
  state.vector = MakeFarPointer(0xC800, 0x00AF);
  std::string text = FormatWatchdogState(state);
  EXPECT_EQ(text, FileText("00:30:30", "1773532230", "C800:00AF"));
  WatchdogState back;
  std::string why;
  ASSERT_TRUE(ParseWatchdogState(text, &back, &why)) << why;
  EXPECT_EQ(back, state);
  // The state keeps the packed decimal form, so half past is 0x30 and not 30.
  EXPECT_EQ(back.alarm_minutes, 0x30);

  // Order does not matter, nor do comments, blank lines, bare LF or small hex digits. The target
  // still holds the alarm from the first parse, so this also shows that "none" clears it.
  ASSERT_TRUE(ParseWatchdogState("# note\n\nvector ffff:0000\nset none\nalarm none\n", &back, &why))
      << why;
  EXPECT_FALSE(back.alarm_set);
  EXPECT_EQ(back.vector, kRestartEntry);
}

// Parsing is all or nothing: a refused text leaves the caller's state alone and gives a reason.
// The vector 0001:0002 would show a partial change, since most of these texts carry a valid vector
// line of their own.
TEST(WatchdogStateTest, DamagedTextIsRefused) {
  const char* ok_tail = "set 100\nvector FFFF:0000\n";
  std::string cases[] = {
      "",
      "alarm 10:00:00\nset 100\n",                         // no vector
      std::string("alarm 24:00:00\n") + ok_tail,           // not a time of day
      std::string("alarm 10:60:00\n") + ok_tail,
      std::string("alarm 1:2:3\n") + ok_tail,
      std::string("alarm 10:00\n") + ok_tail,
      std::string("alarm\n") + ok_tail,
      "alarm 10:00:00\nset 100\nvector FFFF0000\n",
      "alarm 10:00:00\nset 100\nvector FFFF:00000\n",
      "alarm 10:00:00\nset 100\nvector GFFF:0000\n",
      "alarm 10:00:00\nset -5\nvector FFFF:0000\n",
      "alarm 10:00:00\nset 12x\nvector FFFF:0000\n",
      "alarm 10:00:00\nset none\nvector FFFF:0000\n",      // alarm without its moment
      "alarm none\nset 100\nvector FFFF:0000\n",           // moment without alarm
      std::string("alarm 10:00:00\nalarm 11:00:00\n") + ok_tail,
      std::string("alarm 10:00:00\nsnooze 5\n") + ok_tail,
  };
  for (const std::string& text : cases) {
    WatchdogState state;
    state.vector = MakeFarPointer(1, 2);
    std::string why;
    EXPECT_FALSE(ParseWatchdogState(text, &state, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
    EXPECT_EQ(state.vector, MakeFarPointer(1, 2)) << "changed by " << text;
  }
}

TEST(WatchdogDueTest, AlarmComesDueAtTheFirstMatchingMomentAfterSetting) {
  SetTimeZone("UTC0");
  struct Case {
    std::time_t set_at;
    uint8_t h, m, s;
    std::time_t due;
  } cases[] = {
      // Past midnight: the next day.
      {LocalMoment(2026, 3, 14, 23, 50, 30), 0x00, 0x30, 0x30, LocalMoment(2026, 3, 15, 0, 30, 30)},
      // Later the same day.
      {LocalMoment(2026, 3, 14, 10, 15, 0), 0x11, 0x45, 0x00, LocalMoment(2026, 3, 14, 11, 45, 0)},
      // The set second itself: a whole-day period, a day later.
      {LocalMoment(2026, 3, 14, 10, 15, 0), 0x10, 0x15, 0x00, LocalMoment(2026, 3, 15, 10, 15, 0)},
      // Just before the set moment: almost a day.
      {LocalMoment(2026, 12, 31, 10, 15, 0), 0x10, 0x14, 0x59, LocalMoment(2027, 1, 1, 10, 14, 59)},
  };
  // The due moment lies strictly after the setting, so 10:15:00 set at 10:15:00 means tomorrow.
  // From that second on the alarm stays due, so a poll that comes late, even by three days, still
  // sees it.
  for (const Case& c : cases) {
    WatchdogState state;
    ASSERT_FALSE(SetClockAlarm(&state, c.h, c.m, c.s, c.set_at));
    std::time_t due = 0;
    ASSERT_TRUE(AlarmDueMoment(state, &due));
    EXPECT_EQ(due, c.due) << AlarmTimeText(state);
    EXPECT_FALSE(AlarmDue(state, c.due - 1)) << AlarmTimeText(state);
    EXPECT_TRUE(AlarmDue(state, c.due)) << AlarmTimeText(state);
    EXPECT_TRUE(AlarmDue(state, c.due + 7)) << "a late poll, " << AlarmTimeText(state);
    EXPECT_TRUE(AlarmDue(state, c.due + 3 * 86400)) << AlarmTimeText(state);
  }
  // A state without an alarm never comes due, however late it is asked.
  WatchdogState none;
  EXPECT_FALSE(AlarmDue(none, LocalMoment(2030, 1, 1, 0, 0, 0)));
}

TEST(WatchdogDueTest, WholeDayAcrossDaylightSavingIsByTheLocalClock) {
  // Summer time starts on 29 March 2026 at 02:00: that day has 23 hours.
  SetTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
  WatchdogState state;
  std::time_t set_at = LocalMoment(2026, 3, 28, 10, 15, 0);
  ASSERT_FALSE(SetClockAlarm(&state, 0x10, 0x15, 0x00, set_at));
  std::time_t due = 0;
  ASSERT_TRUE(AlarmDueMoment(state, &due));
  // From 10:15 to 10:15 by the local clock is 23 hours here; adding 86400 seconds would be an hour
  // late.
  EXPECT_EQ(due - set_at, 23 * 3600);
  SetTimeZone("UTC0");
}

// Seconds since 1970 of a GMT date and time.
std::time_t Gmt(int year, unsigned month, unsigned day, int hour, int minute, int second) {
  // Counts days with the calendar types and not with the C library, so the expected moments do not
  // depend on the time zone under test.
  std::chrono::sys_days date = std::chrono::year(year) / std::chrono::month(month) /
                               std::chrono::day(day);
  return date.time_since_epoch().count() * 86400LL + hour * 3600 + minute * 60 + second;
}

TEST(WatchdogDueTest, ChangesOfDaylightSavingFollowTheLocalClock) {
  // Summer time from 29 March 2026 01:00 GMT (02:00 becomes 03:00) to
  // 25 October 2026 01:00 GMT (03:00 becomes 02:00).
  SetTimeZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // One moment on each side of the change, used below to leave the C library in either state.
  const std::time_t winter = Gmt(2026, 1, 10, 12, 0, 0), summer = Gmt(2026, 7, 10, 12, 0, 0);
  struct Case {
    const char* what;
    std::time_t set_at;
    uint8_t h, m, s;
    std::time_t due;
  } cases[] = {
      {"a time the clock jumps over comes due at the jump", Gmt(2026, 3, 29, 0, 50, 0), 0x02, 0x30,
       0x00, Gmt(2026, 3, 29, 1, 0, 0)},
      {"just after the jump", Gmt(2026, 3, 29, 0, 50, 0), 0x03, 0x10, 0x00,
       Gmt(2026, 3, 29, 1, 10, 0)},
      {"an hour shown twice: its first showing", Gmt(2026, 10, 24, 23, 50, 0), 0x02, 0x30, 0x00,
       Gmt(2026, 10, 25, 0, 30, 0)},
      {"set in the second showing: later in it", Gmt(2026, 10, 25, 1, 45, 0), 0x02, 0x50, 0x00,
       Gmt(2026, 10, 25, 1, 50, 0)},
      {"set in the first showing, earlier in the hour: its second showing",
       Gmt(2026, 10, 25, 0, 45, 0), 0x02, 0x30, 0x00, Gmt(2026, 10, 25, 1, 30, 0)},
      {"a whole day of 25 hours", Gmt(2026, 10, 24, 8, 15, 0), 0x10, 0x15, 0x00,
       Gmt(2026, 10, 25, 9, 15, 0)},
  };
  // In the sixth case the alarm is set at 00:45 GMT, which is 02:45 summer time. The first 02:30
  // has passed, so the alarm waits for the one in winter time, at 01:30 GMT.
  for (const Case& c : cases) {
    WatchdogState state;
    ASSERT_FALSE(SetClockAlarm(&state, c.h, c.m, c.s, c.set_at)) << c.what;
    // The answer must not hang on which side of a change the C library
    // guessed last.
    for (std::time_t before : {winter, summer}) {
      // These conversions are made for their effect on the C library, not for their results. Both
      // passes must then give the same due moment.
      dos::ToLocalTime(before);
      dos::FromLocalTime(dos::ToLocalTime(before));
      std::time_t due = 0;
      ASSERT_TRUE(AlarmDueMoment(state, &due)) << c.what;
      EXPECT_EQ(due, c.due) << c.what << ": " << due - c.due << " seconds off";
      EXPECT_FALSE(AlarmDue(state, c.due - 1)) << c.what;
      EXPECT_TRUE(AlarmDue(state, c.due)) << c.what;
    }
  }
  SetTimeZone("UTC0");
}

}  // namespace
}  // namespace faxgate
