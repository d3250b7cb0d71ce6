#include "dos/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace dos {

namespace {

// Raw bytes both ways; RTS/CTS flow control, which Class 1 modems use for
// page data; and closing drops DTR, which puts a modem on hook whatever
// state it is in. (A device that is no terminal keeps what it has.)
void MakeRaw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return;
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD | CRTSCTS | HUPCL;
  ::cfsetispeed(&tio, B115200);
  ::cfsetospeed(&tio, B115200);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &tio);
}

// Closes a descriptor that failed a step, keeping the step's error.
int Abandon(int fd) {
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int SerialPort::Open(const std::string& device) {
  Close();
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  // A modem serves one call at a time: a second program gets "in use".
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return Abandon(fd);
  MakeRaw(fd);
  // Nothing a previous program left unread is taken for an answer.
  ::tcflush(fd, TCIOFLUSH);
  fd_ = fd;
  return 0;
}

int SerialPort::OpenPseudoTerminal(std::string* slave_name) {
  Close();
  int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  const char* name = nullptr;
  if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || (name = ::ptsname(fd)) == nullptr) return Abandon(fd);
  *slave_name = name;
  fd_ = fd;
  return 0;
}

void SerialPort::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int SerialPort::Write(const void* data, size_t size) {
  // A modem that holds the flow this long without taking a byte is stuck.
  constexpr int64_t kStuckMs = 60000;
  const auto* p = static_cast<const uint8_t*>(data);
  int64_t progress = SteadyMilliseconds();
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      progress = SteadyMilliseconds();
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
    if (SteadyMilliseconds() - progress > kStuckMs) {
      errno = ETIMEDOUT;
      return -1;
    }
    pollfd wait{fd_, POLLOUT, 0};
    if (::poll(&wait, 1, 1000) < 0 && errno != EINTR) return -1;
  }
  return 0;
}

int SerialPort::Read(uint8_t* data, size_t size, int timeout_ms) {
  pollfd wait{fd_, POLLIN, 0};
  int ready = ::poll(&wait, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  ssize_t n = ::read(fd_, data, size);
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  // End of file, or a pseudo-terminal whose other end is closed (EIO).
  if (n == 0) errno = EIO;
  return -1;
}

int64_t SteadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace dos
