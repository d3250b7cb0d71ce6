#include "lib/site_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

using ::faxgate::testing::TempSite;

class SiteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("FAXGATE_LOCK_WAIT", "0", 1);
    unsetenv("FAXGATE_LOCK_HOLDER");
  }
  void TearDown() override {
    unsetenv("FAXGATE_LOCK_WAIT");
    unsetenv("FAXGATE_LOCK_HOLDER");
  }

  // Runs Take("BOARD") in a child process, as a program started by this one
  // would; returns its code (0 ok), or -2 when it took the lock itself.
  static int TakeInChild(bool inherit_holder) {
    pid_t pid = fork();
    if (pid == 0) {
      if (!inherit_holder) unsetenv("FAXGATE_LOCK_HOLDER");
      ::testing::internal::CaptureStderr();
      SiteLock lock;
      Result r = lock.Take("BOARD");
      _exit(lock.held() ? 254 : r.code() & 0xFF);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code == 254 ? -2 : code;
  }

  TempSite site_;
};

TEST_F(SiteLockTest, TheHolderIsNamedInTheLockFile) {
  SiteLock lock;
  ASSERT_TRUE(lock.Take("MAILHUB").ok());
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(site_.ReadFile("KVS/FAXGATE.LCK"), "MAILHUB " + std::to_string(getpid()) + "\n");
  EXPECT_STREQ(getenv("FAXGATE_LOCK_HOLDER"), std::to_string(getpid()).c_str());
}

TEST_F(SiteLockTest, AProgramStartedByTheHolderRunsUnderItsLock) {
  SiteLock lock;
  ASSERT_TRUE(lock.Take("MAILHUB").ok());
  EXPECT_EQ(TakeInChild(true), 0);
  // The same program started on its own finds the site in use.
  EXPECT_EQ(TakeInChild(false), kExitSiteLocked);
  lock.Release();
  EXPECT_EQ(TakeInChild(false), -2);  // free again: taken
}

TEST_F(SiteLockTest, AHeldLockNamesItsHolderAndGives75) {
  pid_t holder = fork();
  if (holder == 0) {
    SiteLock lock;
    if (!lock.Take("OUTTRAY").ok()) _exit(1);
    pause();
    _exit(0);
  }
  // Wait until the child holds it (its note is written once it does).
  for (int i = 0; i < 500 && site_.ReadFile("KVS/FAXGATE.LCK").empty(); ++i) usleep(10000);
  SiteLock lock;
  ::testing::internal::CaptureStderr();
  Result r = lock.Take("MAILHUB");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.code(), kExitSiteLocked);
  EXPECT_FALSE(lock.held());
  EXPECT_NE(err.find("MAILHUB: the site is in use: KVS\\FAXGATE.LCK is held by OUTTRAY " +
                     std::to_string(holder)),
            std::string::npos)
      << err;
  // A killed holder leaves nothing held.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(lock.Take("MAILHUB").ok());
  EXPECT_TRUE(lock.held());
}

TEST_F(SiteLockTest, NoGatewayRootIsSaidAndNothingIsMade) {
  TempSite bare(false);
  SiteLock lock;
  ::testing::internal::CaptureStderr();
  Result r = lock.Take("MAILHUB");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.code(), 1);
  EXPECT_NE(err.find("the site lock KVS\\FAXGATE.LCK cannot be made"), std::string::npos) << err;
  EXPECT_FALSE(bare.Exists("KVS"));
}

}  // namespace
}  // namespace faxgate
