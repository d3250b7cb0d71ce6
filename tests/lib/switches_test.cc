/*
 * Checks how command-line words are matched to switches, how unmatched words are reported, and
 * which words ask for help. Switches match by prefix and each rule is tried on each word, so one
 * word can set several flags; help words must match as a whole.
 */
#include "lib/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/console.h"

namespace faxgate {
namespace {

struct Flags {
  bool d = false;
  bool db = false;
  bool g = false;
};

// Runs the table {/d, /db, /g} over the words; returns the flags set and
// the words no switch took.
Flags Parse(std::vector<std::string> words, std::vector<std::string>* unknown) {
  Flags f;
  // Each rule holds the address of a field in f, so ParseSwitches sets the flags directly and f
  // must outlive the call.
  const SwitchRule rules[] = {{"/d", &f.d}, {"/db", &f.db}, {"/g", &f.g}};
  // The first element stands for the program name; it is skipped and never reported as unknown. No
  // null pointer closes the array, so the count alone bounds it.
  std::vector<char*> argv = {const_cast<char*>("prog")};
  for (std::string& w : words) argv.push_back(w.data());
  *unknown = ParseSwitches(static_cast<int>(argv.size()), argv.data(), rules);
  return f;
}

TEST(SwitchesTest, EveryArgumentIsMatchedAsACaseInsensitivePrefix) {
  // "/Db" begins with both "/d" and "/db" and sets both flags, while "/DEBUG" sets only d because
  // its third letter is not b. "/" is shorter than each switch and matches none.
  struct Case {
    std::vector<std::string> words;
    bool d, db, g;
    std::vector<std::string> unknown;
  } cases[] = {
      {{}, false, false, false, {}},
      {{"/d"}, true, false, false, {}},
      {{"/DEBUG"}, true, false, false, {}},  // the rest of the word is not looked at
      {{"/Db"}, true, true, false, {}},      // one word, two switches
      {{"/g", "/x", "d", "/"}, false, false, true, {"/x", "d", "/"}},
      {{"-d"}, false, false, false, {"-d"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> unknown;
    Flags f = Parse(c.words, &unknown);
    EXPECT_EQ(f.d, c.d);
    EXPECT_EQ(f.db, c.db);
    EXPECT_EQ(f.g, c.g);
    EXPECT_EQ(unknown, c.unknown);
  }
}

TEST(SwitchesTest, UnknownSwitchesAreNamedOnceEach) {
  ResetConsoleForTest();
  SetBanner("Version 2.3", "MAILHUB", " ");
  ::testing::internal::CaptureStdout();
  // The second /x adds no line, and the order of first appearance is kept. Each message has 38
  // characters and gets 30 spaces to reach 68.
  ShowUnknownSwitches({"/x", "/y", "/x"});
  std::string out = ::testing::internal::GetCapturedStdout();
  ResetConsoleForTest();
  const std::string x = "Switch /x is not known and was ignored";
  const std::string y = "Switch /y is not known and was ignored";
  EXPECT_EQ(out, "MAILHUB  - " + x + std::string(68 - x.size(), ' ') + "\n" + "MAILHUB  - " + y +
                     std::string(68 - y.size(), ' ') + "\n");
}

TEST(SwitchesTest, HelpIsAskedByItsThreeSpellings) {
  for (const char* yes : {"--help", "-h", "/?", "--HELP", "-H"}) EXPECT_TRUE(IsHelpArgument(yes)) << yes;
  for (const char* no : {"/h", "-help", "--helpme", "?", "/??", ""}) EXPECT_FALSE(IsHelpArgument(no)) << no;
}

}  // namespace
}  // namespace faxgate
