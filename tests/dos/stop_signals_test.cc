// Stop signals taken as a request while a catcher lives.
#include "dos/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace dos {
namespace {

// A null new action makes sigaction() report the current one without changing it.
void* HandlerOf(int sig) {
  struct sigaction now = {};
  EXPECT_EQ(sigaction(sig, nullptr, &now), 0);
  return reinterpret_cast<void*>(now.sa_handler);
}

TEST(StopSignalsTest, EachStopSignalIsARequestAndTheOldActionsComeBack) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    {
      StopSignalCatcher catcher;
      EXPECT_FALSE(StopRequested());
      // raise() returns after the handler has run, so the request can be checked at once.
      raise(sig);
      EXPECT_TRUE(StopRequested());
    }
    EXPECT_EQ(HandlerOf(sig), reinterpret_cast<void*>(SIG_DFL));
    StopSignalCatcher again;
    EXPECT_FALSE(StopRequested());  // a new catcher starts clear
  }
}

TEST(StopSignalsTest, AnIgnoredSignalStaysIgnored) {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old = {};
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &old), 0);
  {
    StopSignalCatcher catcher;
    // The catcher must leave an ignored signal alone, so that a process started with hangups
    // ignored keeps running.
    EXPECT_EQ(HandlerOf(SIGHUP), reinterpret_cast<void*>(SIG_IGN));
    raise(SIGHUP);
    EXPECT_FALSE(StopRequested());
  }
  EXPECT_EQ(HandlerOf(SIGHUP), reinterpret_cast<void*>(SIG_IGN));
  // Signal actions belong to the whole process, so later tests need the old one back.
  sigaction(SIGHUP, &old, nullptr);
}

}  // namespace
}  // namespace dos
