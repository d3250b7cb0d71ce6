/*
 * Checks that changing the directory by a DOS path and reading it back agree, and that a failed
 * change leaves the current directory as it was.
 */
#include "dos/curdir.h"

#include <gtest/gtest.h>

#include "tests/support/temp_site.h"

namespace {

TEST(CurdirTest, ChangesToADirectoryAndBack) {
  faxgate::testing::TempSite site;
  site.MakeDir("CFAX");
  std::string here;
  ASSERT_TRUE(dos::CurrentDosDirectory(&here));
  EXPECT_EQ(here, "C:\\KVS");
  // The path is given in small letters, yet it finds CFAX and reads back in capitals.
  ASSERT_EQ(dos::ChangeDirectory("\\cfax"), 0);
  std::string there;
  ASSERT_TRUE(dos::CurrentDosDirectory(&there));
  EXPECT_EQ(there, "C:\\CFAX");
  // What was read back is a full path with its drive, so it can be used to return.
  ASSERT_EQ(dos::ChangeDirectory(here), 0);
  ASSERT_TRUE(dos::CurrentDosDirectory(&there));
  EXPECT_EQ(there, "C:\\KVS");
  ASSERT_EQ(dos::ChangeDirectory("\\"), 0);
  ASSERT_TRUE(dos::CurrentDosDirectory(&there));
  EXPECT_EQ(there, "C:\\");
}

TEST(CurdirTest, MissingDirectoryFailsAndStaysPut) {
  faxgate::testing::TempSite site;
  site.WriteFile("KVS/FILE", "x");
  EXPECT_EQ(dos::ChangeDirectory("\\NONE"), -1);
  // FILE exists but is no directory, so this fails like a missing name.
  EXPECT_EQ(dos::ChangeDirectory("FILE"), -1);
  std::string here;
  ASSERT_TRUE(dos::CurrentDosDirectory(&here));
  EXPECT_EQ(here, "C:\\KVS");
}

}  // namespace
