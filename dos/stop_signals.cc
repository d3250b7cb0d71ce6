#include "dos/stop_signals.h"

#include <signal.h>

#include <array>
#include <atomic>

namespace dos {

namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// The signal that asked for the stop, 0 for none. Lock-free, so the handler
// may set it on whatever thread the signal lands.
std::atomic<int> g_stop{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct Saved {
  bool valid = false;
  struct sigaction action = {};
};
std::array<Saved, kStopSignals.size()> g_saved;

void TakeStop(int signal) { g_stop.store(signal); }

}  // namespace

StopSignalCatcher::StopSignalCatcher() {
  g_stop.store(0);
  for (size_t i = 0; i < kStopSignals.size(); ++i) {
    Saved& saved = g_saved[i];
    saved.valid = sigaction(kStopSignals[i], nullptr, &saved.action) == 0;
    if (!saved.valid || saved.action.sa_handler == SIG_IGN) continue;
    struct sigaction catcher = {};
    catcher.sa_handler = TakeStop;
    sigemptyset(&catcher.sa_mask);
    // Reads and writes go on as if nothing came; waits for a key (poll)
    // still return, so that nobody waits for a key after a stop.
    catcher.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(kStopSignals[i], &catcher, nullptr);
  }
}

StopSignalCatcher::~StopSignalCatcher() {
  for (size_t i = 0; i < kStopSignals.size(); ++i) {
    if (g_saved[i].valid) sigaction(kStopSignals[i], &g_saved[i].action, nullptr);
    g_saved[i].valid = false;
  }
}

bool StopRequested() { return g_stop.load() != 0; }
int StopSignal() { return g_stop.load(); }

}  // namespace dos
