/*
 * Tests the critical error handler, the faults injected into file operations, and the texts of
 * error numbers. The two handlers below record their argument in shared variables and differ only
 * in the answer they return. The installed handler and the pending faults are global, so the tests
 * that set them take them away again at their end.
 */
#include "dos/criterr.h"

#include <errno.h>

#include <gtest/gtest.h>

#include "dos/faults.h"
#include "dos/syserror.h"

namespace dos {
namespace {

// Written by both handlers; a test zeroes g_calls before each part whose calls it counts.
CritError g_last;
int g_calls = 0;

CritAction RetryHandler(const CritError& error) {
  g_last = error;
  ++g_calls;
  return CritAction::kRetry;
}

CritAction FailHandler(const CritError& error) {
  g_last = error;
  ++g_calls;
  return CritAction::kFail;
}

TEST(CritErrTest, TheHandlerGetsTheDosDeviceWord) {
  // The low byte is the drive counted from A: as 0, 0x0100 is added for a write, and 0x8000 stands
  // in place of a drive outside 0 to 25. So writing on drive 2 gives 0x0002 + 0x0100 = 0x0102, and
  // 26 gives 0x8000.
  const struct {
    int drive;
    bool writing;
    uint16_t word;
  } cases[] = {
      {0, false, 0x0000},  {2, false, 0x0002}, {2, true, 0x0102},   {25, true, 0x0119},
      {-1, false, 0x8000}, {-1, true, 0x8100}, {26, false, 0x8000},
  };
  SetCriticalErrorHandler(RetryHandler);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    g_calls = 0;
    EXPECT_EQ(RaiseCriticalError(c.drive, c.writing), CritAction::kRetry);
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(g_last.device_word, c.word);
    EXPECT_EQ(g_last.error_code, 0x0C);
  }
  SetCriticalErrorHandler(nullptr);
}

TEST(CritErrTest, TheInstalledHandlerAnswersAndNoneMeansFail) {
  // Setting a handler returns the one before it. The nullptr here holds only if earlier tests left
  // none installed.
  EXPECT_EQ(SetCriticalErrorHandler(FailHandler), nullptr);
  g_calls = 0;
  EXPECT_EQ(RaiseCriticalError(2, true), CritAction::kFail);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(SetCriticalErrorHandler(RetryHandler), FailHandler);
  EXPECT_EQ(RaiseCriticalError(2, true), CritAction::kRetry);
  EXPECT_EQ(SetCriticalErrorHandler(nullptr), RetryHandler);
  g_calls = 0;
  EXPECT_EQ(RaiseCriticalError(2, true), CritAction::kFail);
  EXPECT_EQ(g_calls, 0);
}

TEST(FaultsTest, SkipCountAndForever) {
  // The first skip calls pass, the next count calls fail: 2 after 1 gives 0, EIO, EIO, then 0
  // again. A count of 0 never fails and -1 fails without end.
  const struct {
    int count;
    int skip;
    std::vector<int> calls;  // what TakeFault gives, call after call
  } cases[] = {
      {1, 0, {EIO, 0, 0}},
      {2, 1, {0, EIO, EIO, 0, 0}},
      {0, 0, {0, 0}},
      {-1, 2, {0, 0, EIO, EIO, EIO, EIO}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " after " + std::to_string(c.skip));
    InjectFault(FaultOp::kWrite, EIO, c.count, c.skip);
    std::vector<int> got;
    for (size_t i = 0; i < c.calls.size(); ++i) got.push_back(TakeFault(FaultOp::kWrite));
    EXPECT_EQ(got, c.calls);
    EXPECT_EQ(TakeFault(FaultOp::kRead), 0);  // other kinds are not touched
  }
  // The last row's fault never runs out, so without this it would reach later tests.
  ClearFaults();
  EXPECT_EQ(TakeFault(FaultOp::kWrite), 0);
}

TEST(SysErrorTest, TextsOfErrorNumbers) {
  EXPECT_EQ(ErrorText(ENOENT), "No such file or directory");
  EXPECT_EQ(ErrorText(ENOSPC), "No space left on device");
  EXPECT_EQ(ErrorText(987654), "Unknown error");
  EXPECT_EQ(ErrorText(-3), "Unknown error");
  errno = EACCES;
  EXPECT_EQ(LastErrorText(), "Permission denied");
}

}  // namespace
}  // namespace dos
