/*
 * Pins down the small text helpers: prefix matching, bounded copying, blank trimming and removal,
 * ASCII case, formatting and list splitting. Most tests run a table of inputs against exact
 * results. A rule shared by the character helpers is that they work on ASCII alone, so bytes above
 * 127 are neither letters with a case nor white space, whatever the locale says.
 */
#include "lib/strutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace faxgate {
namespace {

struct PrefixCase {
  const char* text;
  const char* prefix;
  int expected;
};

TEST(MatchPrefixTest, ComparesThePrefixIgnoringCase) {
  // '[' and '{', like '@' and '`', lie 0x20 apart just as 'A' and 'a' do, so folding case by that
  // one bit without a check for letters would make them equal.
  const PrefixCase cases[] = {
      {"Both", "both", 1},
      {"Bo", "Both", 0},          // a shorter text never matches
      {"anything", "", 1},        // the empty prefix matches every text
      {"", "", 1},
      {"", "x", 0},
      {"/D", "/d", 1},            // a switch in capitals
      {"/debug", "/d", 1},        // followed by more letters
      {"/v", "/d", 0},
      {"Printer", "PRINTER", 1},
      {"Printe", "PRINTER", 0},
      {"Admin", "Both", 0},
      {"[x", "{x", 0},            // '[' and '{' are no case pair
      {"@A", "`a", 0},            // nor '@' and '`'
      {"\xC4rger", "\xE4rger", 0},  // bytes above 127 keep their case
      {"\xC4rger", "\xC4R", 1},
  };
  for (const PrefixCase& c : cases) {
    EXPECT_EQ(MatchPrefix(c.text, c.prefix), c.expected)
        << "text '" << c.text << "' prefix '" << c.prefix << "'";
  }
}

TEST(CopyBoundedTest, KeepsSizeMinusOneCharactersAndPadsWithNul) {
  char dest[16];
  // The Z filling makes each byte that CopyBounded writes visible, and also those it must leave
  // alone.
  std::memset(dest, 'Z', sizeof dest);
  // With size 10, nine characters are kept and the terminator goes to dest[9], so the result is a
  // proper string even when the source is too long.
  char* result = CopyBounded(dest, "ABCDEFGHIJKLMNOPQRST", 10);
  EXPECT_EQ(result, dest);
  EXPECT_STREQ(dest, "ABCDEFGHI");
  EXPECT_EQ(dest[9], '\0');
  EXPECT_EQ(dest[10], 'Z');  // nothing beyond size is touched

  std::memset(dest, 'Z', sizeof dest);
  // A short source fills the rest of the size with NUL: bytes 2 to 9 here, not just byte 2.
  CopyBounded(dest, "AB", 10);
  EXPECT_STREQ(dest, "AB");
  for (int i = 2; i < 10; ++i) EXPECT_EQ(dest[i], '\0') << "byte " << i;
  EXPECT_EQ(dest[10], 'Z');

  std::memset(dest, 'Z', sizeof dest);
  CopyBounded(dest, "AB", 1);
  EXPECT_EQ(dest[0], '\0');
  EXPECT_EQ(dest[1], 'Z');

  std::memset(dest, 'Z', sizeof dest);
  // Size 0 writes nothing, not even a terminator; a plain size - 1 would go below zero here.
  CopyBounded(dest, "AB", 0);
  EXPECT_EQ(dest[0], 'Z');
}

struct BlankCase {
  const char* text;
  const char* trimmed;
  const char* removed;
};

TEST(BlanksTest, TrimAndRemove) {
  const BlankCase cases[] = {
      {"   \t", "", ""},
      {" a b ", "a b", "ab"},
      {"", "", ""},
      {"ab", "ab", "ab"},
      {"\r\n\v\fx y\t\n", "x y", "xy"},
      {" 0 30 / 12 34-56 ", "0 30 / 12 34-56", "030/1234-56"},
      {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // bytes above 127 are no white space
  };
  for (const BlankCase& c : cases) {
    char buf[64];
    std::strcpy(buf, c.text);
    TrimBlanks(buf);
    EXPECT_STREQ(buf, c.trimmed) << "trim '" << c.text << "'";
    // TrimBlanks changed the buffer in place, so the text is copied in afresh before the second
    // helper runs.
    std::strcpy(buf, c.text);
    RemoveBlanks(buf);
    EXPECT_STREQ(buf, c.removed) << "remove '" << c.text << "'";

    std::string s = c.text;
    TrimBlanks(&s);
    EXPECT_EQ(s, c.trimmed) << "trim string '" << c.text << "'";
    s = c.text;
    RemoveBlanks(&s);
    EXPECT_EQ(s, c.removed) << "remove string '" << c.text << "'";
  }
}

TEST(AsciiCaseTest, OnlyLettersAToZChange) {
  EXPECT_EQ(ToUpperAscii("incoming\\fax001.tif"), "INCOMING\\FAX001.TIF");
  // '`' and '{' are the neighbours of 'a' and 'z', so a range that is off by one at either end
  // shows up here.
  EXPECT_EQ(ToUpperAscii("\xE4\xF6z{`"), "\xE4\xF6Z{`");
  EXPECT_TRUE(EqualsIgnoreCase("Sent.GFQ", "SENT.gfq"));
  EXPECT_FALSE(EqualsIgnoreCase("SENT", "SENT."));
  EXPECT_FALSE(EqualsIgnoreCase("\xE4", "\xC4"));
  for (char c : std::string(" \t\n\v\f\r")) EXPECT_TRUE(IsBlank(c)) << int(c);
  // 0xA0 and 0x85 count as white space in some character sets, but not for IsBlank.
  for (char c : std::string("x0\x1A\xA0\x85")) EXPECT_FALSE(IsBlank(c)) << int(c);
}

}  // namespace
}  // namespace faxgate

namespace faxgate {
namespace {

TEST(FormatTextTest, FormatsTextsOfAnyLength) {
  EXPECT_EQ(FormatText("Event %d on %s", 17, "FAX"), "Event 17 on FAX");
  const std::string long_name(600, 'x');
  // 600 characters and two brackets must come back as 602, so no fixed buffer may cut the result.
  const std::string text = FormatText("[%s]", long_name.c_str());
  EXPECT_EQ(text.size(), 602u);
  EXPECT_EQ(text, "[" + long_name + "]");
  EXPECT_EQ(FormatText("%s", ""), "");
}

TEST(SplitFileListTest, CommasSeparateEntriesAndEmptyOnesAreLeftOut) {
  struct Case {
    const char* list;
    std::vector<std::string> entries;
  };
  // Blanks around a name belong to the entry: " A.TXT , B" gives " A.TXT " and " B", and trimming
  // is left to the caller.
  const Case cases[] = {
      {"", {}},
      {"A.TXT", {"A.TXT"}},
      {"A.TXT,B.DCX", {"A.TXT", "B.DCX"}},
      {",A.TXT,,B.DCX,", {"A.TXT", "B.DCX"}},
      {",,", {}},
      {" A.TXT , B", {" A.TXT ", " B"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitFileList(c.list), c.entries) << c.list;
}

}  // namespace
}  // namespace faxgate
