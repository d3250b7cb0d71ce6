#include "dos/watchdog_device.h"

#include <fcntl.h>
#include <linux/watchdog.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "dos/syserror.h"

namespace dos {

namespace {

// Closes the device on every path; never writes the magic close character,
// so a device that was running keeps running: the watchdog is never
// disarmed, also when arming fails.
class DeviceHandle {
 public:
  explicit DeviceHandle(int fd) : fd_(fd) {}
  ~DeviceHandle() {
    if (fd_ >= 0) ::close(fd_);
  }
  DeviceHandle(const DeviceHandle&) = delete;
  DeviceHandle& operator=(const DeviceHandle&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

WatchdogDeviceFake& Fake() {
  static WatchdogDeviceFake fake;
  return fake;
}

// 0 or the errno value of the failed request.
int SetTimeout(int fd, int* seconds) {
  if (Fake().set_timeout) return Fake().set_timeout(seconds);
  return ::ioctl(fd, WDIOC_SETTIMEOUT, seconds) == 0 ? 0 : errno;
}

int KeepAlive(int fd) {
  if (Fake().keep_alive) return Fake().keep_alive();
  int dummy = 0;
  return ::ioctl(fd, WDIOC_KEEPALIVE, &dummy) == 0 ? 0 : errno;
}

}  // namespace

void SetWatchdogDeviceForTest(WatchdogDeviceFake fake) { Fake() = std::move(fake); }

int ArmWatchdogDevice(const std::string& path, int seconds, std::string* error) {
  if (seconds <= 0) {
    *error = "a timeout of " + std::to_string(seconds) + " seconds is not possible";
    return -1;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = "cannot open it: " + LastErrorText();
    return -1;
  }
  DeviceHandle device(fd);

  int timeout = seconds;
  if (int e = SetTimeout(device.get(), &timeout); e != 0) {
    if (e == ENOTTY)
      *error = "it is not a watchdog device";
    else
      *error = "it cannot take a timeout of " + std::to_string(seconds) +
               " seconds: " + ErrorText(e);
    return -1;
  }
  // The driver reports the timeout it actually took (its granularity or
  // its maximum may differ from the one asked for).
  if (timeout < seconds) {
    *error = "it cannot take a timeout of " + std::to_string(seconds) +
             " seconds (it took " + std::to_string(timeout) + ")";
    return -1;
  }
  if (int e = KeepAlive(device.get()); e != 0) {
    *error = "it refuses the keep-alive ping: " + ErrorText(e);
    return -1;
  }
  return 0;
}

}  // namespace dos
