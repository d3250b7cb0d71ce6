/*
 * Tests the file operations that take DOS paths, checking the return value and errno as well as
 * what is then on the host's disk. A plain rename must refuse an existing target, while a
 * replacement may overwrite it but must leave the old contents whole if it fails. Injected faults
 * make a call fail at a chosen step. They are global, so a test either lets the failing call use
 * them up or clears them.
 */
#include "dos/fileops.h"

#include <errno.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dos/faults.h"
#include "dos/handle.h"
#include "tests/support/temp_site.h"

namespace dos {
namespace {

using faxgate::testing::TempSite;

TEST(FileOpsTest, RenameNeverReplaces) {
  TempSite site;
  // Existing names are found in either case, and a new name is made in capitals on the host:
  // "OUTGOING\new.lst" becomes OUTGOING/NEW.LST.
  const struct {
    const char* from;
    const char* to;
    int error;         // 0: renamed
    const char* made;  // host name of the new file, relative to KVS/
  } cases[] = {
      {"OUTLIST.TMP", "OUTLIST", EEXIST, nullptr},
      {"outlist.tmp", "outlist", EEXIST, nullptr},
      {"OUTLIST.TMP", "OUTGOING\\new.lst", 0, "OUTGOING/NEW.LST"},
      {"OUTLIST.TMP", "C:\\KVS\\moved", 0, "MOVED"},
      {"MISSING", "ANY", ENOENT, nullptr},
      {"OUTLIST.TMP", "NODIR\\X", ENOENT, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // Both files are written anew for each row, because a rename that works takes OUTLIST.TMP
    // away.
    site.WriteFile("KVS/OUTLIST", "old list");
    site.WriteFile("KVS/OUTLIST.TMP", "new list");
    site.MakeDir("KVS/OUTGOING");
    int rc = RenameFile(c.from, c.to);
    if (c.error != 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(errno, c.error);
      EXPECT_EQ(site.ReadFile("KVS/OUTLIST"), "old list");
      EXPECT_EQ(site.ReadFile("KVS/OUTLIST.TMP"), "new list");
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_FALSE(site.Exists("KVS/OUTLIST.TMP"));
      EXPECT_EQ(site.ReadFile(std::string("KVS/") + c.made), "new list");
      EXPECT_EQ(site.ReadFile("KVS/OUTLIST"), "old list");
    }
  }
  // A directory is renamed too, and never over another one.
  site.MakeDir("KVS/A");
  site.MakeDir("KVS/B");
  // Both directories are empty. The host's own rename would replace an empty directory, so the
  // refusal has to come from RenameFile.
  EXPECT_EQ(RenameFile("a", "b"), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(RenameFile("a", "c"), 0);
  EXPECT_TRUE(IsDirectory("C"));
}

TEST(FileOpsTest, TwoDriveLettersAreTwoDevices) {
  TempSite site;
  std::string d = site.AddDrive('D');
  site.WriteFile("KVS/INCOMING/FAX001.TIF", "fax");
  // D: lies on the host file system of C:, yet a rename between the two
  // letters is refused before anything is touched, as between two disks.
  EXPECT_EQ(RenameFile("INCOMING\\FAX001.TIF", "D:\\FAX001.TIF"), -1);
  EXPECT_EQ(errno, EXDEV);
  // ReplaceFile may overwrite, but it is held to the same limit between drive letters.
  EXPECT_EQ(ReplaceFile("INCOMING\\FAX001.TIF", "D:\\FAX001.TIF"), -1);
  EXPECT_EQ(errno, EXDEV);
  EXPECT_EQ(site.ReadFile("KVS/INCOMING/FAX001.TIF"), "fax");
  EXPECT_FALSE(PathExists("D:\\FAX001.TIF"));
  // Within one letter it works, here on D: itself.
  site.WriteFile(".drive-D/A.TIF", "a");
  // The host directory .drive-D under the site's root is what D: shows, so the file written there
  // is D:\A.TIF.
  EXPECT_EQ(RenameFile("D:\\A.TIF", "D:\\B.TIF"), 0);
  EXPECT_TRUE(PathExists("D:\\B.TIF"));
}

TEST(FileOpsTest, ReplaceLeavesEitherTheOldOrTheNewFile) {
  TempSite site;
  site.MakeDir("KVS/TRANSITLIST");
  // Rows with error 0 inject nothing, and their kCount only fills the field. A failed sync must
  // stop the replacement before the target changes, just as a failed rename does.
  const struct {
    bool old_exists;
    FaultOp fault;
    int error;  // 0: no fault
  } cases[] = {
      {true, FaultOp::kCount, 0},
      {false, FaultOp::kCount, 0},
      {true, FaultOp::kSync, EIO},
      {true, FaultOp::kRename, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.old_exists) + " " + std::to_string(c.error));
    // Clears what the row before left, so that old_exists false really means no target. Removing a
    // missing file is no error here.
    std::filesystem::remove(site.Host("KVS/TRANSITLIST/OUTLIST"));
    if (c.old_exists) site.WriteFile("KVS/TRANSITLIST/OUTLIST", "old");
    site.WriteFile("KVS/TRANSITLIST/OUTLIST.TMP", "new");
    if (c.error) InjectFault(c.fault, c.error);
    int rc = ReplaceFile("transitlist\\outlist.tmp", "transitlist\\outlist");
    // Clears a fault the call did not reach, so it cannot strike the next row. errno is checked
    // only after this call, so ClearFaults must leave it unchanged.
    ClearFaults();
    if (c.error) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(errno, c.error);
      EXPECT_EQ(site.ReadFile("KVS/TRANSITLIST/OUTLIST"), "old");
      EXPECT_EQ(site.ReadFile("KVS/TRANSITLIST/OUTLIST.TMP"), "new");
    } else {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(site.ReadFile("KVS/TRANSITLIST/OUTLIST"), "new");
      EXPECT_FALSE(site.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
    }
  }
  EXPECT_EQ(ReplaceFile("TRANSITLIST\\NONE", "TRANSITLIST\\OUTLIST"), -1);
  EXPECT_EQ(errno, ENOENT);
  // This "old" comes from the table's last row, whose replacement failed. A row that succeeds, if
  // added at the end, would change what is expected here.
  EXPECT_EQ(site.ReadFile("KVS/TRANSITLIST/OUTLIST"), "old");
}

TEST(FileOpsTest, RenameHonoursInjectedFaults) {
  TempSite site;
  site.WriteFile("KVS/A.TXT", "a");
  // With no count given the fault strikes once, so the same rename works at the second try.
  InjectFault(FaultOp::kRename, EACCES);
  EXPECT_EQ(RenameFile("A.TXT", "B.TXT"), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_TRUE(site.Exists("KVS/A.TXT"));
  EXPECT_EQ(RenameFile("A.TXT", "B.TXT"), 0);
  EXPECT_TRUE(site.Exists("KVS/B.TXT"));
}

TEST(FileOpsTest, FilesAndDirectories) {
  TempSite site;
  site.WriteFile("KVS/OUTGOING/F001P001.TIF", "12345");
  site.MakeDir("KVS/EMPTY");
  // A length is given for files only: 5 for the bytes "12345", and -1 for a directory, a missing
  // file or a drive that does not exist.
  const struct {
    const char* path;
    bool exists;
    bool directory;
    int64_t length;
  } cases[] = {
      {"outgoing\\f001p001.tif", true, false, 5},
      {"OUTGOING", true, true, -1},
      {"empty", true, true, -1},
      {"\\KVS", true, true, -1},
      {"OUTGOING\\NONE.TIF", false, false, -1},
      {"Q:\\X", false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PathExists(c.path), c.exists);
    EXPECT_EQ(IsDirectory(c.path), c.directory);
    EXPECT_EQ(FileLength(c.path), c.length);
  }

  EXPECT_EQ(MakeDirectory("outtray"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(site.Host("KVS/OUTTRAY")));
  // A name that differs only in case is the same directory, so it cannot be made again.
  EXPECT_EQ(MakeDirectory("OutTray"), -1);
  EXPECT_EQ(errno, EEXIST);

  EXPECT_EQ(DeleteFile("OUTGOING"), -1);  // files only
  EXPECT_TRUE(IsDirectory("OUTGOING"));
  // The directory still holds F001P001.TIF. The steps below depend on this order: the file has to
  // go before the directory can.
  EXPECT_EQ(RemoveDirectory("OUTGOING"), -1);
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_EQ(DeleteFile("Outgoing\\F001P001.tif"), 0);
  EXPECT_FALSE(site.Exists("KVS/OUTGOING/F001P001.TIF"));
  EXPECT_EQ(DeleteFile("Outgoing\\F001P001.tif"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(RemoveDirectory("outgoing"), 0);
  EXPECT_FALSE(PathExists("OUTGOING"));
}

TEST(FileOpsTest, TimeStampsRoundTrip) {
  TempSite site;
  site.WriteFile("KVS/INCOMING/FAX001.TIF", "fax");
  struct stat before;
  ASSERT_EQ(stat(site.Host("KVS/INCOMING/FAX001.TIF").c_str(), &before), 0);
  // These reach past what a DOS directory entry can hold, which starts in 1980 and counts in steps
  // of two seconds: 0 is 1970, and 1700000001 is odd. 2147483647 is the largest signed 32-bit
  // value, and the 60 added below goes beyond it.
  const std::time_t stamps[] = {1000000000, 0, 2147483647, 1700000001};
  for (std::time_t stamp : stamps) {
    SCOPED_TRACE(stamp);
    ASSERT_EQ(SetFileTime("incoming\\fax001.tif", stamp), 0);
    // Reset before each reading, so that a value left from the last one cannot pass.
    std::time_t got = -1;
    ASSERT_EQ(GetFileTime("INCOMING\\FAX001.TIF", &got), 0);
    EXPECT_EQ(got, stamp);

    UniqueHandle h(OpenHandle("INCOMING\\FAX001.TIF", kOpenRead));
    ASSERT_TRUE(h.valid());
    // The handle was opened for reading only, and setting the time through it must work all the
    // same.
    ASSERT_EQ(SetHandleTime(h.get(), stamp + 60), 0);
    got = -1;
    ASSERT_EQ(GetHandleTime(h.get(), &got), 0);
    EXPECT_EQ(got, stamp + 60);
  }
  // Only the modification time is set; the access time is left alone.
  struct stat after;
  ASSERT_EQ(stat(site.Host("KVS/INCOMING/FAX001.TIF").c_str(), &after), 0);
  // Nothing above reads the file's contents, which could move the access time by itself.
  EXPECT_EQ(after.st_atime, before.st_atime);

  std::time_t unused;
  // A missing file and an invalid handle are reported as -1, both when reading a time and when
  // setting one.
  EXPECT_EQ(GetFileTime("NONE.TIF", &unused), -1);
  EXPECT_EQ(SetFileTime("NONE.TIF", 0), -1);
  EXPECT_EQ(GetHandleTime(-1, &unused), -1);
  EXPECT_EQ(SetHandleTime(-1, 0), -1);
}

}  // namespace
}  // namespace dos
