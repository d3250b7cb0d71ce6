#include "dos/keyboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "dos/stop_signals.h"

namespace dos {

namespace {

// The terminal as the program holds it. Plain data only: the signal handler
// and the exit hook read it.
struct Terminal {
  bool opened = false;      // the open was tried (it is tried once)
  int fd = -1;              // -1: no terminal, or it went away
  bool saved_valid = false;
  struct termios saved = {};  // the user's settings, put back at the end
  bool keyboard_mode = false;  // our settings are in force
  bool released = false;    // handed to a started program
  int peeked = -1;          // a key KeyWaiting has taken in but not given out
};

Terminal g_term;

std::optional<KeySource>& FakeKeys() {
  static std::optional<KeySource> source;
  return source;
}

// tcsetattr from a background process group would stop the process with
// SIGTTOU; the user's settings go back also then.
void PutBackSettings() {
  if (g_term.fd < 0 || !g_term.saved_valid || !g_term.keyboard_mode) return;
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &old);
  tcsetattr(g_term.fd, TCSANOW, &g_term.saved);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  g_term.keyboard_mode = false;
}

void PutBackAtExit() { PutBackSettings(); }

// A signal that ends the program would leave the terminal without echo; the
// handler puts the settings back and lets the signal end the program as it
// would have (SA_RESETHAND restores the default action).
void PutBackOnSignal(int sig) {
  int saved_errno = errno;
  PutBackSettings();
  raise(sig);
  errno = saved_errno;
}

void GuardSignals() {
  static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int sig : kSignals) {
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) != 0) continue;
    // Someone else's handler or an ignored signal stays as it is.
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
    struct sigaction guard = {};
    guard.sa_handler = PutBackOnSignal;
    sigemptyset(&guard.sa_mask);
    guard.sa_flags = SA_RESETHAND;
    sigaction(sig, &guard, nullptr);
  }
}

bool InForeground() {
  pid_t group = tcgetpgrp(g_term.fd);
  return group >= 0 && group == getpgrp();
}

// Non-canonical, no echo: every key is there as it is typed and shows
// nothing. The break key still raises SIGINT.
void EnterKeyboardMode() {
  if (g_term.keyboard_mode || g_term.released || !InForeground()) return;
  struct termios mode = g_term.saved;
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL);
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);  // Enter reads as 13
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(g_term.fd, TCSANOW, &mode) == 0) g_term.keyboard_mode = true;
}

// The terminal, ready for reading keys; false when there is none.
bool TakeTerminal() {
  if (!g_term.opened) {
    g_term.opened = true;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct termios saved;
    if (tcgetattr(fd, &saved) != 0) {
      close(fd);
      return false;
    }
    g_term.fd = fd;
    g_term.saved = saved;
    g_term.saved_valid = true;
    GuardSignals();
    std::atexit(PutBackAtExit);
  }
  if (g_term.fd < 0) return false;
  EnterKeyboardMode();
  return true;
}

// The terminal hung up or failed: no key can come any more.
void LoseTerminal() {
  PutBackSettings();
  close(g_term.fd);
  g_term.fd = -1;
}

// One byte if one is there now: the byte, -1 for none yet, -2 when the
// terminal is gone.
int ReadWaitingByte() {
  unsigned char c;
  for (;;) {
    ssize_t n = read(g_term.fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
    return -2;  // end of file, hang-up (EIO) or another error
  }
}

int64_t MonotonicMillis() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits for a key up to the limit, in slices so that an interrupted or early
// poll never stretches the wait.
int WaitForKey() {
  constexpr int kSliceMillis = 1000;
  const int64_t deadline = MonotonicMillis() + int64_t{kKeyWaitLimitSeconds} * 1000;
  for (;;) {
    int64_t left = deadline - MonotonicMillis();
    if (left <= 0) return -1;
    struct pollfd p = {g_term.fd, POLLIN, 0};
    int rc = poll(&p, 1, static_cast<int>(left < kSliceMillis ? left : kSliceMillis));
    if (rc < 0) {
      if (errno == EINTR) {
        if (StopRequested()) return -1;  // nobody waits for a key after a stop
        continue;
      }
      LoseTerminal();
      return -1;
    }
    if (rc == 0) continue;
    if (p.revents & POLLIN) {
      int c = ReadWaitingByte();
      if (c >= 0) return c;
      if (c == -1) continue;
    }
    // Hang-up, error, or a read that found the end.
    LoseTerminal();
    return -1;
  }
}

}  // namespace

bool KeyWaiting() {
  if (const auto& fake = FakeKeys()) return fake->poll();
  if (g_term.peeked >= 0) return true;
  if (!TakeTerminal() || !InForeground()) return false;
  int c = ReadWaitingByte();
  if (c == -2) {
    LoseTerminal();
    return false;
  }
  if (c < 0) return false;
  g_term.peeked = c;
  return true;
}

int ReadKey() {
  if (const auto& fake = FakeKeys()) return fake->read();
  if (g_term.peeked >= 0) {
    int c = g_term.peeked;
    g_term.peeked = -1;
    return c;
  }
  // A background program cannot read the terminal without being stopped.
  if (StopRequested() || !TakeTerminal() || !InForeground()) return -1;
  return WaitForKey();
}

void FlushKeys() {
  if (const auto& fake = FakeKeys()) {
    while (fake->poll() && fake->read() >= 0) {
    }
    return;
  }
  g_term.peeked = -1;
  if (!TakeTerminal() || !InForeground()) return;
  tcflush(g_term.fd, TCIFLUSH);
  // Bytes the line discipline had not yet queued when the flush ran are read
  // away too.
  int c;
  while ((c = ReadWaitingByte()) >= 0) {
  }
  if (c == -2) LoseTerminal();
}

int GetFreshKey() {
  FlushKeys();
  return ReadKey();
}

void ReleaseKeyboard() {
  if (g_term.fd < 0) return;
  PutBackSettings();
  g_term.released = true;
}

void ReclaimKeyboard() {
  if (!g_term.released) return;
  g_term.released = false;
  if (g_term.fd >= 0) EnterKeyboardMode();
}

void SetKeySourceForTest(std::optional<KeySource> source) {
  if (source && (!source->poll || !source->read)) source.reset();
  FakeKeys() = std::move(source);
}

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace dos
