/*
 * Checks existence tests, free space, copying, moving, deleting by pattern and message numbering
 * against real files in a temporary site. Files are prepared and read back through host paths such
 * as KVS/A.DCX, while the code under test gets DOS paths relative to C:\KVS. Failures that are
 * hard to provoke, such as a full disk or a rename across devices, come from injected faults,
 * which must be set just before the call they are meant for. The move tests hold one rule
 * throughout: after a failure the source is intact and an existing destination is unchanged.
 */
#include "lib/fileutil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dos/diskfree.h"
#include "dos/faults.h"
#include "dos/fileops.h"
#include "dos/stream.h"
#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

using ::faxgate::testing::TempSite;

// Bytes that show a lost, doubled or shifted block: 5000 bytes are two full
// copy blocks and a short one.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // The product alone repeats after 256 bytes, which would hide a shift by that distance. The
  // quotient breaks the cycle: byte 0 is 0, but byte 256 is 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

void WriteHost(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // ASSERT_TRUE needs a void function and leaves only this helper. The calling test runs on after
  // a failed write, though it is marked as failed.
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened yields an empty string, so a missing and an empty file look the
  // same to the caller.
  s << in.rdbuf();
  return s.str();
}

// The stamp lies far in the past, so a copy that merely got the current time cannot match it.
constexpr std::time_t kOldStamp = 820497600;  // early 1996

class FileUtilTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Faults and the free space override are held outside the fixture object. Left set, they would
    // reach into the next test.
    dos::ClearFaults();
    dos::SetDiskFreeForTest(std::nullopt);
  }

  std::time_t Stamp(const char* dos_path) {
    std::time_t t = 0;
    // A failed lookup is reported without ending the test, and 0 is returned, which differs from
    // kOldStamp.
    EXPECT_EQ(dos::GetFileTime(dos_path, &t), 0) << dos_path;
    return t;
  }

  TempSite site_;
};

TEST_F(FileUtilTest, FileExists) {
  site_.WriteFile("KVS/SETUP/ADM.WDP", "x");
  struct Case {
    const char* path;
    int expected;
  };
  // Directories count as existing, and case is ignored. The empty path is not taken for the
  // current directory.
  const Case cases[] = {
      {"SETUP\\ADM.WDP", 1},
      {"setup\\adm.wdp", 1},
      {"C:\\KVS\\SETUP\\ADM.WDP", 1},
      {"SETUP", 1},
      {"SETUP\\SRV.WDP", 0},
      {"\\CFAX\\CFAXSEND.EXE", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FileExists(c.path), c.expected) << c.path;
}

TEST_F(FileUtilTest, DiskFreeBytesCountsIn64Bits) {
  // The last two values do not fit in 32 bits: cut to that width, 5 << 30 would read as 1 << 30,
  // and 1 << 32 as 0.
  for (uint64_t bytes : {uint64_t{0}, uint64_t{999999}, uint64_t{5} << 30, uint64_t{1} << 32}) {
    dos::SetDiskFreeForTest(bytes);
    EXPECT_EQ(DiskFreeBytes(), bytes);
  }
}

TEST_F(FileUtilTest, CopyStreamCopiesEveryBlock) {
  // The sizes cover no data, a short block, exactly one block with nothing after it, and several
  // blocks with a short end.
  for (size_t size : {size_t{0}, size_t{1}, kCopyBlockSize, size_t{5000}}) {
    const std::string bytes = Pattern(size);
    site_.WriteFile("KVS/IN.BIN", bytes);
    auto in = dos::Stream::Open("IN.BIN", "rb");
    auto out = dos::Stream::Open("OUT.BIN", "wb");
    ASSERT_TRUE(in && out);
    EXPECT_EQ(CopyStream(*in, *out), 0) << size;
    // The stream is closed before the file is read back, so that buffered bytes have reached it.
    EXPECT_EQ(out->Close(), 0);
    EXPECT_EQ(site_.ReadFile("KVS/OUT.BIN"), bytes) << size;
  }
}

TEST_F(FileUtilTest, CopyStreamFailsOnAStreamThatCannotWrite) {
  site_.WriteFile("KVS/IN.BIN", Pattern(5000));
  site_.WriteFile("KVS/OUT.BIN", "keep");
  auto in = dos::Stream::Open("IN.BIN", "rb");
  // Opened for reading only, so the first write is refused.
  auto out = dos::Stream::Open("OUT.BIN", "rb");
  ASSERT_TRUE(in && out);
  EXPECT_EQ(CopyStream(*in, *out), kStreamCopyFailed);
}

TEST_F(FileUtilTest, CopyStreamFailsOnAnInputError) {
  site_.WriteFile("KVS/IN.BIN", Pattern(5000));
  auto in = dos::Stream::Open("IN.BIN", "rb");
  auto out = dos::Stream::Open("OUT.BIN", "wb");
  ASSERT_TRUE(in && out);
  // The fault is set after both opens and hits the reading. A read error must not pass for the end
  // of the file, which would report a cut copy as success.
  dos::InjectFault(dos::FaultOp::kRead, EIO);
  EXPECT_EQ(CopyStream(*in, *out), kStreamCopyFailed);
}

TEST_F(FileUtilTest, CopyFileCopiesBytesAndStamp) {
  const std::string bytes = Pattern(5000);
  site_.WriteFile("KVS/SRC.TIF", bytes);
  site_.WriteFile("KVS/DST.TIF", Pattern(9000));  // a longer file is truncated
  ASSERT_EQ(dos::SetFileTime("SRC.TIF", kOldStamp), 0);
  EXPECT_EQ(CopyFile("SRC.TIF", "DST.TIF"), 0);
  EXPECT_EQ(site_.ReadFile("KVS/DST.TIF"), bytes);
  EXPECT_EQ(Stamp("DST.TIF"), kOldStamp);
  EXPECT_EQ(site_.ReadFile("KVS/SRC.TIF"), bytes);
}

TEST_F(FileUtilTest, CopyFileFailures) {
  site_.WriteFile("KVS/SRC.TIF", Pattern(100));
  EXPECT_EQ(CopyFile("MISSING.TIF", "DST.TIF"), kFileCopyFailed);
  EXPECT_FALSE(site_.Exists("KVS/DST.TIF"));  // nothing is created for a missing source
  EXPECT_EQ(CopyFile("SRC.TIF", "NODIR\\DST.TIF"), kFileCopyFailed);
  // Copying a file onto itself must not truncate it first.
  EXPECT_EQ(CopyFile("SRC.TIF", "src.tif"), kFileCopyFailed);
  EXPECT_EQ(site_.ReadFile("KVS/SRC.TIF"), Pattern(100));
}

TEST_F(FileUtilTest, CopyFileShortWriteLeavesThePartialDestination) {
  site_.WriteFile("KVS/SRC.TIF", Pattern(5000));
  // With these arguments the first write succeeds and the second fails. The partial file therefore
  // holds exactly one block, and CopyFile leaves it in place, whereas MoveFile removes its own.
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, 1, 1);
  EXPECT_EQ(CopyFile("SRC.TIF", "DST.TIF"), kFileCopyFailed);
  EXPECT_EQ(site_.ReadFile("KVS/DST.TIF"), Pattern(5000).substr(0, kCopyBlockSize));
  EXPECT_EQ(site_.ReadFile("KVS/SRC.TIF"), Pattern(5000));
}

TEST_F(FileUtilTest, MoveFileOnOneDriveRenames) {
  site_.WriteFile("KVS/INCOMING/A.TIF", "page");
  site_.MakeDir("KVS/OUTTRAY");
  // Source and destination share drive C, so no copy is needed and the stamp is not checked here.
  EXPECT_EQ(MoveFile("INCOMING\\A.TIF", "OUTTRAY\\A.TIF"), 0);
  EXPECT_FALSE(site_.Exists("KVS/INCOMING/A.TIF"));
  EXPECT_EQ(site_.ReadFile("KVS/OUTTRAY/A.TIF"), "page");
}

TEST_F(FileUtilTest, MoveFileBetweenDrivesCopiesKeepsStampAndDeletes) {
  const std::string drive_d = site_.AddDrive('D');
  const std::string bytes = Pattern(5000);
  site_.WriteFile("KVS/A.DCX", bytes);
  ASSERT_EQ(dos::SetFileTime("A.DCX", kOldStamp), 0);
  EXPECT_EQ(MoveFile("A.DCX", "D:\\A.DCX"), 0);
  EXPECT_FALSE(site_.Exists("KVS/A.DCX"));
  // The root of D lies outside the paths site_ resolves, so the copy is read through the host path
  // AddDrive returned.
  EXPECT_EQ(ReadHost(drive_d + "/A.DCX"), bytes);
  EXPECT_EQ(Stamp("D:\\A.DCX"), kOldStamp);
}

TEST_F(FileUtilTest, MoveFileRefusedByTheHostAcrossDevicesCopies) {
  // One drive letter, but two host file systems: the rename fails with EXDEV.
  site_.WriteFile("KVS/INCOMING/A.TIF", "page");
  site_.MakeDir("KVS/OUTTRAY");
  ASSERT_EQ(dos::SetFileTime("INCOMING\\A.TIF", kOldStamp), 0);
  dos::InjectFault(dos::FaultOp::kRename, EXDEV);
  EXPECT_EQ(MoveFile("INCOMING\\A.TIF", "OUTTRAY\\A.TIF"), 0);
  EXPECT_FALSE(site_.Exists("KVS/INCOMING/A.TIF"));
  EXPECT_EQ(site_.ReadFile("KVS/OUTTRAY/A.TIF"), "page");
  EXPECT_EQ(Stamp("OUTTRAY\\A.TIF"), kOldStamp);

  // ... and never copies over a file already there.
  site_.WriteFile("KVS/INCOMING/A.TIF", "second page");
  // The rename fault forces the copying path again, this time with a file in the way. The two
  // contents differ, so an overwrite would show.
  dos::InjectFault(dos::FaultOp::kRename, EXDEV);
  EXPECT_EQ(MoveFile("INCOMING\\A.TIF", "OUTTRAY\\A.TIF"), kMoveFailed);
  EXPECT_EQ(site_.ReadFile("KVS/INCOMING/A.TIF"), "second page");
  EXPECT_EQ(site_.ReadFile("KVS/OUTTRAY/A.TIF"), "page");
}

TEST_F(FileUtilTest, MoveFileNeverReplacesAnExistingFile) {
  const std::string drive_d = site_.AddDrive('D');
  site_.WriteFile("KVS/A.DCX", "new");
  site_.WriteFile("KVS/B.DCX", "old on C");
  WriteHost(drive_d + "/A.DCX", "old on D");

  EXPECT_EQ(MoveFile("A.DCX", "D:\\A.DCX"), kMoveFailed);  // between drives
  EXPECT_EQ(MoveFile("A.DCX", "B.DCX"), kMoveFailed);      // on one drive
  // On DOS "b.dcx" and "B.DCX" are one file, so the check for an existing destination has to
  // ignore case.
  EXPECT_EQ(MoveFile("A.DCX", "b.dcx"), kMoveFailed);      // in another case
  EXPECT_EQ(site_.ReadFile("KVS/A.DCX"), "new");
  EXPECT_EQ(site_.ReadFile("KVS/B.DCX"), "old on C");
  EXPECT_EQ(ReadHost(drive_d + "/A.DCX"), "old on D");
}

TEST_F(FileUtilTest, MoveFileFailures) {
  site_.AddDrive('D');
  EXPECT_EQ(MoveFile("MISSING.TIF", "X.TIF"), kMoveFailed);
  EXPECT_EQ(MoveFile("MISSING.TIF", "D:\\X.TIF"), kMoveFailed);
  EXPECT_FALSE(site_.Exists("KVS/X.TIF"));

  // A copy between drives that fails keeps the source and leaves nothing
  // half-written at the destination.
  site_.WriteFile("KVS/A.DCX", Pattern(5000));
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, 1, 1);
  EXPECT_EQ(MoveFile("A.DCX", "D:\\A.DCX"), kMoveFailed);
  // Faults are cleared before the checks so that the second move meets a working disk. That move
  // succeeds only because no partial file was left to block it.
  dos::ClearFaults();
  EXPECT_EQ(site_.ReadFile("KVS/A.DCX"), Pattern(5000));
  EXPECT_FALSE(dos::PathExists("D:\\A.DCX"));
  EXPECT_EQ(MoveFile("A.DCX", "D:\\A.DCX"), 0);  // and the move can be tried again
}

TEST_F(FileUtilTest, MoveFileBetweenDrivesDeletesTheSourceOnlyWhenTheCopyIsOnDisk) {
  // A crash after the source is gone must not find a copy that only the
  // host's cache held.
  site_.AddDrive('D');
  site_.WriteFile("KVS/A.DCX", Pattern(5000));
  // All bytes are written and only the flush to disk fails. The move must then count as failed,
  // keep the source and take the copy away.
  dos::InjectFault(dos::FaultOp::kSync, EIO);
  EXPECT_EQ(MoveFile("A.DCX", "D:\\A.DCX"), kMoveFailed);
  EXPECT_EQ(site_.ReadFile("KVS/A.DCX"), Pattern(5000));
  EXPECT_FALSE(dos::PathExists("D:\\A.DCX"));
}

TEST_F(FileUtilTest, DeleteFilesWithoutMatch) {
  site_.WriteFile("KVS/OUTGOING/F001P001.TIF", "x");
  // The argument is both input and output: a match replaces its name part, and without a match it
  // stays as it was.
  std::string pattern = "OUTGOING\\F002P*.TIF";
  EXPECT_EQ(DeleteFiles(&pattern), 0);
  EXPECT_EQ(pattern, "OUTGOING\\F002P*.TIF");
  EXPECT_TRUE(site_.Exists("KVS/OUTGOING/F001P001.TIF"));
  pattern = "NODIR\\*.*";
  EXPECT_EQ(DeleteFiles(&pattern), 0);
}

TEST_F(FileUtilTest, DeleteFilesDeletesMatchesAndLeavesTheLastName) {
  site_.WriteFile("KVS/OUTGOING/F001P001.TIF", "1");
  site_.WriteFile("KVS/OUTGOING/F001P002.TIF", "2");
  site_.WriteFile("KVS/OUTGOING/F001P003.TIF", "3");
  site_.WriteFile("KVS/OUTGOING/F002P001.TIF", "other job");
  site_.WriteFile("KVS/OUTGOING/F001P001.LST", "other kind");
  site_.MakeDir("KVS/OUTGOING/F001PDIR.TIF");  // directories are not deleted
  // Oldest first: P002 is found last.
  ASSERT_EQ(dos::SetFileTime("OUTGOING\\F001P001.TIF", kOldStamp), 0);
  ASSERT_EQ(dos::SetFileTime("OUTGOING\\F001P003.TIF", kOldStamp + 60), 0);
  ASSERT_EQ(dos::SetFileTime("OUTGOING\\F001P002.TIF", kOldStamp + 120), 0);

  std::string pattern = "C:outgoing\\f001p*.tif";
  EXPECT_EQ(DeleteFiles(&pattern), 0);
  // The directory prefix stays as the caller typed it, and only the name part is replaced, in the
  // spelling the file has on disk. The last name follows from the stamps: P001, P003, then P002,
  // so neither name order nor creation order would give it.
  EXPECT_EQ(pattern, "C:outgoing\\F001P002.TIF");
  EXPECT_FALSE(site_.Exists("KVS/OUTGOING/F001P001.TIF"));
  EXPECT_FALSE(site_.Exists("KVS/OUTGOING/F001P002.TIF"));
  EXPECT_FALSE(site_.Exists("KVS/OUTGOING/F001P003.TIF"));
  EXPECT_TRUE(site_.Exists("KVS/OUTGOING/F002P001.TIF"));
  EXPECT_TRUE(site_.Exists("KVS/OUTGOING/F001P001.LST"));
  EXPECT_TRUE(site_.Exists("KVS/OUTGOING/F001PDIR.TIF"));
}

TEST(NextMessageNumberTest, OneMoreThanTheLargest) {
  struct Case {
    std::vector<const char*> files;  // in KVS/INCOMING
    int expected;
  };
  // The result is the largest leading number plus one, so gaps are not filled: 3 and 12 give 13. A
  // name without digits counts as 0, and "009" is read as decimal 9.
  const Case cases[] = {
      {{"3.msg", "12.msg", "abc.msg"}, 13},
      {{"abc.msg"}, 1},
      {{}, 1},
      {{"7.MSG"}, 8},
      {{"3.msg", "99.txt", "40"}, 4},  // only *.msg names count
      {{"12abc.msg", "009.msg"}, 13},  // the leading digits are the number
      {{"99999999.msg"}, 100000000},
  };
  for (const Case& c : cases) {
    // A new site for each row keeps the files of earlier rows out of the maximum.
    TempSite site;
    site.MakeDir("KVS/INCOMING");
    for (const char* name : c.files) site.WriteFile(std::string("KVS/INCOMING/") + name, "m");
    EXPECT_EQ(NextMessageNumber("INCOMING"), c.expected) << c.files.size();
    // Asking does not reserve a number, so a second call gives the same answer, with or without
    // the closing backslash.
    EXPECT_EQ(NextMessageNumber("INCOMING\\"), c.expected);
  }
}

TEST(NextMessageNumberTest, CreatesAMissingDirectory) {
  TempSite site;
  EXPECT_EQ(NextMessageNumber("INCOMING"), 1);
  EXPECT_TRUE(dos::IsDirectory("INCOMING"));
  EXPECT_TRUE(site.Exists("KVS/INCOMING"));
  // A directory that cannot be made is no error: there is simply no message.
  site.WriteFile("KVS/FILE", "a file, not a directory");
  // FILE is an ordinary file, so no directory can be made below it.
  EXPECT_EQ(NextMessageNumber("FILE\\SUB"), 1);
}

}  // namespace
}  // namespace faxgate
