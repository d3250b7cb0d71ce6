// The Linux watchdog device, kept armed across program runs.
//
// Arming opens the device, sets its timeout, pings it and closes it without
// the magic close character, so the device stays armed when the program
// ends and restarts the machine unless the next run pings it in time.
#ifndef FAXGATE_DOS_WATCHDOG_DEVICE_H_
#define FAXGATE_DOS_WATCHDOG_DEVICE_H_

#include <functional>
#include <string>

namespace dos {

inline constexpr const char kDefaultWatchdogDevice[] = "/dev/watchdog";

// Arms the watchdog device at host path with a timeout of seconds. The
// device must take a timeout of at least that many seconds: one that would
// fire earlier would restart a healthy gateway. Returns 0, or -1 with the
// reason in *error (a device that cannot be opened, that is no watchdog
// device, that cannot take the timeout or refuses the ping).
int ArmWatchdogDevice(const std::string& path, int seconds, std::string* error);

// Test seam: stands in for the device's requests on whatever file the path
// opens. set_timeout gets the timeout asked for and leaves the one taken;
// each returns 0 or the errno value the request fails with.
struct WatchdogDeviceFake {
  std::function<int(int* seconds)> set_timeout;
  std::function<int()> keep_alive;
};
// Installs the fake; one with empty functions goes back to the device.
void SetWatchdogDeviceForTest(WatchdogDeviceFake fake);

}  // namespace dos

#endif  // FAXGATE_DOS_WATCHDOG_DEVICE_H_
