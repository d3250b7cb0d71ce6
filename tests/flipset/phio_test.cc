/*
 * Drives the ph* file calls against real files in a temporary site and checks both what each call
 * returns and the code it leaves in PHERR. Names are passed bare and the files turn up under KVS/,
 * so the bytes on the host are compared too. Open and create report failure as 0, seek and close
 * as -1, read and write as a short count; PHERR then tells an end of file from an error. Host
 * failures come from a fault armed just before the call that is to fail.
 */
#include "flipset/phio.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>

#include "dos/faults.h"
#include "dos/handle.h"
#include "tests/support/temp_site.h"

namespace flipset {
namespace {

class PhioTest : public ::testing::Test {
 protected:
  // A fault armed but not used up would otherwise hit a transfer in the next test.
  void TearDown() override { dos::ClearFaults(); }
  faxgate::testing::TempSite site_;
};

TEST_F(PhioTest, CreateWriteSeekReadClose) {
  int h = phcreat("DATA.BIN", 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(PHERR, 0);
  EXPECT_EQ(phwrite(h, "0123456789", 10), 10u);
  // Each seek starts where the one before ended: from 10 after the write, to 2 from the start, 3
  // on to 5, then 4 back from the end to 6.
  struct Seek {
    int32_t offset;
    int origin;
    int32_t position;
  } seeks[] = {{0, 1, 10}, {2, 0, 2}, {3, 1, 5}, {-4, 2, 6}, {0, 2, 10}};
  for (const Seek& s : seeks) EXPECT_EQ(phseek(h, s.offset, s.origin), s.position);
  EXPECT_EQ(phseek(h, 0, 3), -1);
  EXPECT_EQ(PHERR, kDosInvalidFunction);
  EXPECT_EQ(phseek(h, -20, 0), -1);
  EXPECT_NE(PHERR, 0);
  ASSERT_EQ(phseek(h, 4, 0), 4);
  char buf[16] = {};
  EXPECT_EQ(phread(h, buf, sizeof buf), 6u);
  EXPECT_EQ(std::string(buf, 6), "456789");
  EXPECT_EQ(phread(h, buf, sizeof buf), 0u);
  EXPECT_EQ(PHERR, 0) << "the end of the file is no error";
  EXPECT_EQ(phclose(h), 0);
  EXPECT_EQ(site_.ReadFile("KVS/DATA.BIN"), "0123456789");

  // Creating again empties the file.
  h = phcreat("data.bin", 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(phclose(h), 0);
  // Created as data.bin, yet it is DATA.BIN that lost its ten bytes.
  EXPECT_EQ(site_.ReadFile("KVS/DATA.BIN"), "");
}

TEST_F(PhioTest, FailuresSetTheDosError) {
  EXPECT_EQ(phopen("MISSING.BIN", kPhRead), 0);
  EXPECT_EQ(PHERR, kDosFileNotFound);
  // The file is missing here too, so the bad mode must be reported ahead of it.
  EXPECT_EQ(phopen("MISSING.BIN", 7), 0);
  EXPECT_EQ(PHERR, kDosInvalidAccess);
  EXPECT_EQ(phclose(0), -1);
  EXPECT_EQ(PHERR, kDosInvalidHandle);
  char c;
  EXPECT_EQ(phread(0, &c, 1), 0u);
  EXPECT_EQ(PHERR, kDosInvalidHandle);

  site_.WriteFile("KVS/IN.BIN", "abc");
  int h = phopen("IN.BIN", kPhRead);
  ASSERT_GT(h, 0);
  dos::InjectFault(dos::FaultOp::kRead, EIO, 1);
  EXPECT_EQ(phread(h, &c, 1), 0u);
  EXPECT_EQ(PHERR, kDosGeneralFailure);
  // The fault was armed for one read, and the handle stays usable after it.
  EXPECT_EQ(phread(h, &c, 1), 1u);
  EXPECT_EQ(PHERR, 0) << "cleared by the next call";
  EXPECT_EQ(phclose(h), 0);

  h = phopen("IN.BIN", kPhReadWrite);
  ASSERT_GT(h, 0);
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, 1);
  // A full disk may take part of the data, so any count below 3 passes.
  EXPECT_LT(phwrite(h, "xyz", 3), 3u);
  EXPECT_EQ(phclose(h), 0);
}

// A header that cannot be read or written whole closes the file and leaves
// the DOS error of the failed transfer, not the close's.
TEST_F(PhioTest, HeaderOpenAndCreate) {
  site_.WriteFile("KVS/HEAD.BIN", "abcd");
  std::array<unsigned char, 4> head{};
  int h = phopenhead("HEAD.BIN", kPhRead, head);
  ASSERT_GT(h, 0);
  EXPECT_EQ(std::string(head.begin(), head.end()), "abcd");
  EXPECT_EQ(phclose(h), 0);

  std::array<unsigned char, 5> longer{};
  EXPECT_EQ(phopenhead("HEAD.BIN", kPhRead, longer), 0);
  EXPECT_EQ(PHERR, 0) << "a short file is no DOS error";
  EXPECT_EQ(phopenhead("NONE.BIN", kPhRead, head), 0);
  EXPECT_EQ(PHERR, kDosFileNotFound);
  dos::InjectFault(dos::FaultOp::kRead, EIO, 1);
  EXPECT_EQ(phopenhead("HEAD.BIN", kPhRead, head), 0);
  EXPECT_EQ(PHERR, kDosGeneralFailure);

  // Still "abcd" from the first open: the failed opens since must have left head alone.
  h = phcreathead("NEW.BIN", head);
  ASSERT_GT(h, 0);
  EXPECT_EQ(phclose(h), 0);
  EXPECT_EQ(site_.ReadFile("KVS/NEW.BIN"), "abcd");
  dos::InjectFault(dos::FaultOp::kWrite, ENOSPC, 1);
  EXPECT_EQ(phcreathead("FULL.BIN", head), 0);
  EXPECT_EQ(PHERR, kDosDiskFull);
}

// Handle 0 means failure, as in DOS; a file the host opens as descriptor 0
// (standard input was closed) must still work.
TEST_F(PhioTest, HandlesWorkWithStandardInputClosed) {
  // The host gives out the lowest free descriptor, so the next file opened would get 0.
  dos::CloseHandle(0);
  int h = phcreat("NEW.001", 0);
  EXPECT_GT(h, 0);
  EXPECT_EQ(phwrite(h, "abc", 3), 3u);
  EXPECT_EQ(phclose(h), 0);
  EXPECT_EQ(site_.ReadFile("KVS/NEW.001"), "abc");
  int again = phopen("NEW.001", kPhRead);
  EXPECT_GT(again, 0);
  EXPECT_EQ(phclose(again), 0);
}

}  // namespace
}  // namespace flipset
