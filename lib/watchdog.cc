#include "lib/watchdog.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos/fileops.h"
#include "dos/host_file.h"
#include "dos/resolve.h"
#include "dos/stream.h"
#include "dos/syserror.h"
#include "lib/console.h"
#include "dos/watchdog_device.h"

namespace faxgate {

namespace {

enum class WatchdogMode { kAlarm, kDevice, kOff };

struct Watchdog {
  bool armed = false;  // ArmWatchdog has chosen a mode
  WatchdogMode mode = WatchdogMode::kAlarm;
  std::string device;
  WatchdogRun run;
};

Watchdog& State() {
  static Watchdog watchdog;
  return watchdog;
}

// Written first and then put in place as a whole, so that the monitor never
// reads half a state.
constexpr const char kStateTempPath[] = "\\FAXGATE.WD$";

bool ParseSetting(const char* value, WatchdogMode* mode, std::string* device) {
  std::string_view setting = value ? value : "";
  if (setting.empty() || setting == "alarm") {
    *mode = WatchdogMode::kAlarm;
  } else if (setting == "off") {
    *mode = WatchdogMode::kOff;
  } else if (setting == "device") {
    *mode = WatchdogMode::kDevice;
    *device = dos::kDefaultWatchdogDevice;
  } else if (setting.starts_with("device:") && setting.size() > 7) {
    *mode = WatchdogMode::kDevice;
    *device = std::string(setting.substr(7));
  } else {
    return false;
  }
  return true;
}

// The emulated machine state; a missing or damaged file is a machine that
// has no alarm set and the BIOS's handler in the vector.
WatchdogState LoadState() {
  WatchdogState state;
  dos::StreamPtr in = dos::Stream::Open(kWatchdogStatePath, "rb");
  if (!in) return state;
  std::string text(kWatchdogStateFileLimit + 1, '\0');
  size_t got = in->Read(text.data(), text.size());
  bool read_error = in->error();
  in->Close();
  if (read_error || got > kWatchdogStateFileLimit) return state;
  text.resize(got);
  WatchdogState parsed;
  std::string why;
  if (ParseWatchdogState(text, &parsed, &why)) state = parsed;
  return state;
}

// 0, or -1 with the system error of the failed step recorded.
int SaveState(const WatchdogState& state) {
  std::string text = FormatWatchdogState(state);
  dos::StreamPtr out = dos::Stream::Open(kStateTempPath, "wb");
  if (!out) return -1;
  bool written = out->Write(text) == text.size();
  int saved_error = dos::LastError();
  if (out->Close() != 0) {
    written = false;
    saved_error = dos::LastError();
  }
  if (written && dos::ReplaceFile(kStateTempPath, kWatchdogStatePath) == 0) return 0;
  if (written) saved_error = dos::LastError();
  dos::DeleteFile(kStateTempPath);
  dos::SetLastError(saved_error);
  return -1;
}

// The BIOS services of the re-arm, working on the loaded state.
class EmulatedMachine : public AlarmMachine {
 public:
  EmulatedMachine(WatchdogState* state, std::time_t now) : state_(state), now_(now) {}
  FarPointer GetAlarmVector() override { return state_->vector; }
  void SetAlarmVector(FarPointer vector) override { state_->vector = vector; }
  void CancelAlarm() override { CancelClockAlarm(state_); }
  bool SetAlarm(uint8_t hours_bcd, uint8_t minutes_bcd, uint8_t seconds_bcd) override {
    return SetClockAlarm(state_, hours_bcd, minutes_bcd, seconds_bcd, now_);
  }

 private:
  WatchdogState* state_;
  std::time_t now_;
};

// Re-arm in alarm mode; *write_failed tells a state file that could not be
// written (the result is then non-zero).
int RearmEmulatedAlarm(WatchdogRun* run, bool* write_failed) {
  // The monitor clears a due alarm under the same lock; without it, it could
  // put back the alarm this re-arm replaces. Without locks the re-arm goes on.
  dos::HostDirectoryLock lock;
  std::string host;
  if (dos::ToHostPath(kWatchdogStatePath, &host)) lock.Lock(host, true);
  WatchdogState state = LoadState();
  std::time_t now = dos::Now();
  EmulatedMachine machine(&state, now);
  int result = RearmAlarm(&machine, run, dos::ToLocalTime(now));
  *write_failed = SaveState(state) != 0;
  return *write_failed ? -1 : result;
}

int RearmDevice(const Watchdog& watchdog, std::string* error) {
  long long seconds = watchdog.run.period * 60LL;
  if (seconds > INT_MAX) {
    *error = "a timeout of " + std::to_string(seconds) + " seconds is not possible";
    return -1;
  }
  return dos::ArmWatchdogDevice(watchdog.device, static_cast<int>(seconds), error);
}

}  // namespace

int RearmAlarm(AlarmMachine* machine, WatchdogRun* run, const dos::LocalTime& now) {
  // 1. Put back the vector this run found, so that the alarm is never
  //    pointed at the restart entry by a stale take-over.
  if (machine->GetAlarmVector() == kRestartEntry && run->vector_saved)
    machine->SetAlarmVector(run->saved_vector);

  // 2. The clock refuses a new alarm while one is set.
  machine->CancelAlarm();

  // 3. The alarm is a time of day: now + period, wrapped at midnight.
  long long minutes = now.minute + static_cast<long long>(run->period);
  long long hours = now.hour;
  if (minutes >= 60) {
    hours += minutes / 60;
    minutes %= 60;
    if (hours >= 24) hours %= 24;
  }
  int seconds = now.second;
  // (A negative period leaves minutes below 0: no time of day, refused.)
  bool refused = machine->SetAlarm(EncodeBcd(static_cast<int>(hours)),
                                   EncodeBcd(static_cast<int>(std::max(minutes, -1LL))),
                                   EncodeBcd(seconds));
  int result = refused ? 1 : 0;

  // 4. Take over the vector, remembering the one found.
  if (machine->GetAlarmVector() != kRestartEntry) {
    run->saved_vector = machine->GetAlarmVector();
    run->vector_saved = true;
    machine->SetAlarmVector(kRestartEntry);
  }
  return result;
}

Result ArmWatchdog(int minutes) {
  Watchdog& watchdog = State();
  const char* setting = std::getenv("FAXGATE_WATCHDOG");
  WatchdogMode mode;
  std::string device;
  if (!ParseSetting(setting, &mode, &device)) {
    ShowErrorLinef("faxgate: FAXGATE_WATCHDOG=\"%s\" is not a watchdog setting; "
                   "use alarm, device, device:PATH or off",
                   setting);
    return Result::Error(kWatchdogFailStatus, "FAXGATE_WATCHDOG is not a watchdog setting");
  }
  // Only the first arming of a run comes before any work; a later one that
  // fails must not end the program in the middle of it.
  bool before_work = !watchdog.armed;
  watchdog.armed = true;
  watchdog.mode = mode;
  watchdog.device = device;
  watchdog.run.period = minutes;

  switch (mode) {
    case WatchdogMode::kOff:
      return Result::Ok();
    case WatchdogMode::kDevice: {
      std::string error;
      if (RearmDevice(watchdog, &error) != 0) {
        ShowErrorLinef("faxgate: the watchdog device %s cannot be armed for %d minutes: %s",
                       watchdog.device.c_str(), minutes, error.c_str());
        return Result::Error(before_work ? kWatchdogFailStatus : -1,
                             "the watchdog device cannot be armed: " + error);
      }
      return Result::Ok();
    }
    case WatchdogMode::kAlarm:
      break;
  }
  bool write_failed = false;
  int result = RearmEmulatedAlarm(&watchdog.run, &write_failed);
  if (write_failed) {
    // Not fatal, like a refused alarm, but a site must learn that its
    // watchdog does not work.
    const int error = dos::LastError();
    ShowErrorLinef("faxgate: the watchdog alarm state %s cannot be written: %s",
                   kWatchdogStatePath, dos::ErrorText(error).c_str());
    return Result::Error(-1, "the watchdog alarm state cannot be written", error);
  }
  if (result != 0) return Result::Error(result, "the clock refused the alarm");
  return Result::Ok();
}

int RearmWatchdog() {
  Watchdog& watchdog = State();
  if (!watchdog.armed) return -1;
  switch (watchdog.mode) {
    case WatchdogMode::kOff:
      return 0;
    case WatchdogMode::kDevice: {
      std::string error;
      return RearmDevice(watchdog, &error) == 0 ? 0 : -1;
    }
    case WatchdogMode::kAlarm:
      break;
  }
  bool write_failed = false;
  return RearmEmulatedAlarm(&watchdog.run, &write_failed);
}

void ResetWatchdogForTest() { State() = Watchdog(); }

const WatchdogRun& WatchdogRunForTest() { return State().run; }

}  // namespace faxgate
