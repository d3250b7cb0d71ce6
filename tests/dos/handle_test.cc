/*
 * Exercises the DOS-style handle calls on a temporary site: files are opened by DOS path, worked
 * on through the handle, and then mostly checked from the host side. Bare names land in the KVS
 * folder of drive C, so "F.DAT" is read back as "KVS/F.DAT". The site is declared before the
 * handles in each test, so they are closed before it goes away. Faults are armed just ahead of the
 * call they are meant to hit. The critical-error tests share the script g_answers and the record
 * g_seen, which must be reset before the handler is installed.
 */
#include "dos/handle.h"

#include <errno.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/criterr.h"
#include "dos/faults.h"
#include "tests/support/temp_site.h"

namespace dos {
namespace {

using faxgate::testing::TempSite;

std::vector<std::string> Entries(const std::string& host_dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(host_dir))
    names.push_back(e.path().filename().string());
  return names;
}

std::string ReadWhole(int handle) {
  std::string out;
  // Small on purpose: text longer than seven bytes needs several reads, while "page" takes one
  // read of 4 and then one of 0.
  char buf[7];
  long n;
  while ((n = ReadHandle(handle, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  // The loop stops on an error as well as at end of file; only a final 0 means the whole file was
  // read.
  EXPECT_EQ(n, 0);
  return out;
}

TEST(HandleTest, NamesAreFoundIgnoringCaseAndCreatedInCapitals) {
  TempSite site;
  site.WriteFile("KVS/INCOMING/FAX001.TIF", "page");
  UniqueHandle in(OpenHandle("incoming\\fax001.tif", kOpenRead, kDenyWrite));
  ASSERT_TRUE(in.valid());
  EXPECT_EQ(ReadWhole(in.get()), "page");

  // Creating a name that exists in another case replaces that file.
  site.WriteFile("KVS/INCOMING/A002P001.DCX", "old contents");
  // The extension differs in case from the file on disk. The folder listing at the end of the test
  // shows that no second file was made beside it.
  UniqueHandle out(OpenHandle("INCOMING\\A002P001.dcx", kOpenWrite | kOpenCreate | kOpenTruncate));
  ASSERT_TRUE(out.valid());
  EXPECT_EQ(WriteHandle(out.get(), "new", 3), 3);
  EXPECT_EQ(out.reset(), 0);
  EXPECT_EQ(site.ReadFile("KVS/INCOMING/A002P001.DCX"), "new");

  UniqueHandle made(OpenHandle("incoming\\a003p001.dcx", kOpenWrite | kOpenCreate));
  ASSERT_TRUE(made.valid());
  made.reset();
  auto names = Entries(site.Host("KVS/INCOMING"));
  // A directory iterator gives names in no set order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A002P001.DCX", "A003P001.DCX", "FAX001.TIF"}));
}

TEST(HandleTest, OpenFlagsAndRefusals) {
  TempSite site;
  site.WriteFile("KVS/F.DAT", "abc");
  site.MakeDir("KVS/DIR");
  const struct {
    const char* path;
    unsigned flags;
    int error;  // 0: opens
    // Contents of F.DAT afterwards, whichever path was opened; nullptr skips the check.
    const char* after;
  } cases[] = {
      {"F.DAT", kOpenRead, 0, "abc"},
      {"F.DAT", kOpenWrite | kOpenTruncate, 0, "z"},
      {"F.DAT", kOpenWrite | kOpenAppend, 0, "abcz"},
      {"F.DAT", kOpenReadWrite, 0, "zbc"},
      {"F.DAT", kOpenWrite | kOpenCreate | kOpenExclusive, EEXIST, "abc"},
      {"NONE.DAT", kOpenRead, ENOENT, nullptr},
      {"NODIR\\F.DAT", kOpenWrite | kOpenCreate, ENOENT, nullptr},
      {"DIR", kOpenRead, EACCES, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.flags));
    // Each case starts from "abc" again because the writing cases change it. Writing "z" gives "z"
    // after truncation, "abcz" when appending and "zbc" at the start of an untouched file.
    site.WriteFile("KVS/F.DAT", "abc");
    int h = OpenHandle(c.path, c.flags);
    if (c.error != 0) {
      EXPECT_EQ(h, -1);
      EXPECT_EQ(errno, c.error);
    } else {
      ASSERT_GE(h, 0);
      // The access mode shares its word with the create, truncate and append flags, so it is
      // masked out before it is compared.
      if ((c.flags & kOpenAccessMask) != kOpenRead) {
        EXPECT_EQ(WriteHandle(h, "z", 1), 1);
      }
      EXPECT_EQ(CloseHandle(h), 0);
    }
    if (c.after) {
      EXPECT_EQ(site.ReadFile("KVS/F.DAT"), c.after);
    }
  }
  // Without a count the fault hits one call only: the first open fails with EMFILE and the same
  // open then succeeds.
  InjectFault(FaultOp::kOpen, EMFILE);
  EXPECT_EQ(OpenHandle("F.DAT", kOpenRead), -1);
  EXPECT_EQ(errno, EMFILE);
  UniqueHandle again(OpenHandle("F.DAT", kOpenRead));
  EXPECT_TRUE(again.valid());
}

TEST(HandleTest, SeekLengthAndSync) {
  TempSite site;
  UniqueHandle h(OpenHandle("S.DAT", kOpenReadWrite | kOpenCreate));
  ASSERT_TRUE(h.valid());
  ASSERT_EQ(WriteHandle(h.get(), "0123456789", 10), 10);
  EXPECT_EQ(HandleLength(h.get()), 10);
  EXPECT_EQ(SeekHandle(h.get(), 2, SEEK_SET), 2);
  // Relative to the position left by the seek before it: 2 + 3 = 5. From the end, 10 - 1 = 9.
  EXPECT_EQ(SeekHandle(h.get(), 3, SEEK_CUR), 5);
  EXPECT_EQ(SeekHandle(h.get(), -1, SEEK_END), 9);
  // 10 - 20 would lie before the start of the file, so the seek is refused.
  EXPECT_EQ(SeekHandle(h.get(), -20, SEEK_END), -1);
  EXPECT_EQ(TruncateHandle(h.get(), 4), 0);
  EXPECT_EQ(HandleLength(h.get()), 4);
  // A negative length is refused and the file keeps its four bytes, as the host-side read
  // confirms.
  EXPECT_EQ(TruncateHandle(h.get(), -1), -1);
  EXPECT_EQ(site.ReadFile("KVS/S.DAT"), "0123");
  EXPECT_EQ(SyncHandle(h.get()), 0);
  InjectFault(FaultOp::kSync, EIO);
  EXPECT_EQ(SyncHandle(h.get()), -1);
  EXPECT_EQ(errno, EIO);
}

TEST(HandleTest, TheDriveOfAHandleIsRemembered) {
  TempSite site;
  site.AddDrive('D');
  UniqueHandle c(OpenHandle("C.DAT", kOpenWrite | kOpenCreate));
  UniqueHandle d(OpenHandle("d:\\D.DAT", kOpenWrite | kOpenCreate));
  ASSERT_TRUE(c.valid());
  ASSERT_TRUE(d.valid());
  // Drives are numbered from A = 0, so C is 2 and D is 3.
  EXPECT_EQ(HandleDrive(c.get()), 2);
  EXPECT_EQ(HandleDrive(d.get()), 3);
  // The number is kept because reset() gives the handle up; asking about it afterwards must not
  // return the old drive.
  int closed = d.get();
  d.reset();
  EXPECT_EQ(HandleDrive(closed), -1);
  EXPECT_EQ(HandleDrive(0), -1);
}

// A critical-error handler that answers from a script and records the
// errors it was given.
std::vector<CritAction> g_answers;
// One entry for each call of the handler, so its size also tells how often the handler was asked.
std::vector<CritError> g_seen;

// Answers are used up from the front. Once the script is empty the answer is kFail, so an
// unexpected further call ends the retries instead of prolonging them.
CritAction ScriptedHandler(const CritError& error) {
  g_seen.push_back(error);
  CritAction answer = g_answers.empty() ? CritAction::kFail : g_answers.front();
  if (!g_answers.empty()) g_answers.erase(g_answers.begin());
  return answer;
}

TEST(HandleTest, DeviceErrorsGoThroughTheCriticalErrorHandler) {
  TempSite site;
  site.AddDrive('D');
  using A = CritAction;
  // With two failures and the answers retry, fail, the handler is asked twice and the call then
  // returns -1. With three failures and three retries, the fourth attempt succeeds.
  const struct {
    const char* path;
    bool writing;
    int failures;  // calls that fail with EIO
    bool handler;  // a handler is installed
    std::vector<A> answers;
    long result;           // of the read or write of 4 bytes
    // The low byte is the drive number and 0x0100 is added for a write: 0x0002 is a read on C,
    // 0x0103 a write on D.
    uint16_t device_word;  // of every error the handler saw
  } cases[] = {
      {"IO.DAT", false, 1, true, {A::kRetry}, 4, 0x0002},
      {"IO.DAT", true, 1, true, {A::kRetry}, 4, 0x0102},
      {"IO.DAT", true, 3, true, {A::kRetry, A::kRetry, A::kRetry}, 4, 0x0102},
      {"IO.DAT", false, 1, true, {A::kFail}, -1, 0x0002},
      {"IO.DAT", true, 2, true, {A::kRetry, A::kFail}, -1, 0x0102},
      {"D:\\IO.DAT", true, 1, true, {A::kRetry}, 4, 0x0103},
      {"IO.DAT", false, 1, false, {}, -1, 0},
      {"IO.DAT", true, 1, false, {}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.writing ? " write " : " read ") +
                 std::to_string(c.failures));
    // Truncation matters because the cases reuse the same names: a length of 4 at the end then
    // proves that a retried write did not add its bytes twice.
    UniqueHandle h(OpenHandle(c.path, kOpenReadWrite | kOpenCreate | kOpenTruncate));
    ASSERT_TRUE(h.valid());
    // A read case needs data in the file and the position back at 0. This is done before the fault
    // is armed, so these calls are not the ones that fail.
    if (!c.writing) {
      ASSERT_EQ(WriteHandle(h.get(), "data", 4), 4);
      ASSERT_EQ(SeekHandle(h.get(), 0, SEEK_SET), 0);
    }
    g_answers = c.answers;
    g_seen.clear();
    SetCriticalErrorHandler(c.handler ? ScriptedHandler : nullptr);
    InjectFault(c.writing ? FaultOp::kWrite : FaultOp::kRead, EIO, c.failures);
    char buf[4] = {};
    errno = 0;
    long n = c.writing ? WriteHandle(h.get(), "data", 4) : ReadHandle(h.get(), buf, 4);
    // Handler and faults are removed before the checks, so nothing left over can reach the next
    // case.
    SetCriticalErrorHandler(nullptr);
    ClearFaults();
    EXPECT_EQ(n, c.result);
    if (n < 0) {
      EXPECT_EQ(errno, EIO);
    } else {
      // The repeated call did the work exactly once.
      EXPECT_EQ(HandleLength(h.get()), 4);
      if (!c.writing) {
        EXPECT_EQ(std::string(buf, 4), "data");
      }
    }
    // Each scripted answer must have been asked for. Without a handler, the error goes straight to
    // the caller.
    EXPECT_EQ(g_seen.size(), c.handler ? c.answers.size() : 0u);
    for (const CritError& e : g_seen) {
      EXPECT_EQ(e.device_word, c.device_word);
      EXPECT_EQ(e.error_code, 0x0C);
    }
  }
}

TEST(HandleTest, OtherErrorsAreNotDeviceErrors) {
  TempSite site;
  UniqueHandle h(OpenHandle("X.DAT", kOpenWrite | kOpenCreate));
  ASSERT_TRUE(h.valid());
  g_seen.clear();
  // The script would answer retry, and the single fault would then be used up and the write
  // succeed. The -1 below therefore shows that the handler was not consulted.
  g_answers = {CritAction::kRetry};
  SetCriticalErrorHandler(ScriptedHandler);
  InjectFault(FaultOp::kWrite, ENOSPC);
  EXPECT_EQ(WriteHandle(h.get(), "x", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(g_seen.empty());
  // Interrupted calls are repeated without asking anyone.
  InjectFault(FaultOp::kWrite, EINTR, 2);
  // Two interrupted attempts are followed by a third that writes both bytes.
  EXPECT_EQ(WriteHandle(h.get(), "xy", 2), 2);
  EXPECT_TRUE(g_seen.empty());
  SetCriticalErrorHandler(nullptr);
  EXPECT_EQ(site.ReadFile("KVS/X.DAT"), "xy");
}

}  // namespace
}  // namespace dos
