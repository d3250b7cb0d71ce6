/*
 * Checks the text kept about the latest failed step, reading it straight after each call because
 * the next failure replaces it, and then checks that successful steps leave it empty.
 */
#include "dos/last_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "dos/fileops.h"
#include "dos/handle.h"
#include "dos/process.h"
#include "tests/support/temp_site.h"

namespace dos {
namespace {

using ::faxgate::testing::TempSite;

TEST(LastFailureTest, EachFailedStepNamesItsFileOrProgram) {
  TempSite site;
  site.WriteFile("KVS/THERE.TXT", "x");
  site.WriteFile("KVS/ODD.SH", "#!/bin/sh\nexit 3\n");
  ASSERT_EQ(chmod(site.Host("KVS/ODD.SH").c_str(), 0755), 0);
  site.WriteFile("KVS/FINE.SH", "#!/bin/sh\nexit 0\n");
  ASSERT_EQ(chmod(site.Host("KVS/FINE.SH").c_str(), 0755), 0);

  ClearLastFailure();
  EXPECT_EQ(LastFailureText(), "");
  EXPECT_LT(OpenHandle("MISSING.TXT", kOpenRead), 0);
  EXPECT_EQ(errno, ENOENT);  // left for the caller as it was
  EXPECT_EQ(LastFailureText(), "cannot open MISSING.TXT: No such file or directory");
  // The folder NO does not exist, so even the create flag cannot help; opening for writing also
  // changes the wording of the message.
  EXPECT_LT(OpenHandle("NO\\NEW.TXT", kOpenWrite | kOpenCreate), 0);
  EXPECT_EQ(LastFailureText(), "cannot open for writing NO\\NEW.TXT: No such file or directory");
  EXPECT_NE(RenameFile("GONE.TXT", "THERE.TXT"), 0);
  // rfind with position 0 matches only at the start, so the names are checked and the system's
  // reason is left open.
  EXPECT_EQ(LastFailureText().rfind("cannot rename GONE.TXT to THERE.TXT: ", 0), 0u);

  ProgramResult result;
  // The return value is 0 because the program did start; its exit status of 3 is still noted as a
  // failure.
  ASSERT_EQ(RunProgram("ODD.SH", {}, &result), 0);
  EXPECT_EQ(LastFailureText(), "ODD.SH ended with status 3");
  EXPECT_NE(RunProgram("NONE.EXE", {}, &result), 0);
  EXPECT_EQ(LastFailureText(), "cannot start NONE.EXE: No such file or directory");

  // What goes well, and a folder that is there already, note nothing.
  ClearLastFailure();
  ASSERT_EQ(RunProgram("FINE.SH", {}, &result), 0);
  // The call fails because KVS exists, yet the text must stay empty.
  EXPECT_NE(MakeDirectory("\\KVS"), 0);
  int fd = OpenHandle("THERE.TXT", kOpenRead);
  EXPECT_GE(fd, 0);
  CloseHandle(fd);
  EXPECT_EQ(LastFailureText(), "");
}

}  // namespace
}  // namespace dos
