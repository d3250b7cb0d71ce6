/*
 * Checks how the text of BOARD.CFG becomes a BoardSettings and how a dialled number then finds its
 * rule. Most tests hand text straight to the parser; the last goes through ReadBoardSettings and a
 * real file in a temporary site. The rules are kept in the order written, and RemoteFor depends on
 * that order, since the first pattern that fits decides. Errors are compared by their text,
 * because the file name and line number in it are what a user has to go by.
 */
#include "boards/line/board_settings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

// Fixes the file name, so the expected messages can start with "BOARD.CFG line".
Result Parse(const std::string& text, BoardSettings* settings) {
  return ParseBoardSettings(text, "BOARD.CFG", settings);
}

TEST(BoardSettingsTest, ReadsEveryClauseOfARule) {
  BoardSettings s;
  // Part names, settings and clauses are written in mixed case on purpose. A semicolon starts a
  // comment only outside quotes: the one in "ACME; SALES" belongs to the CSID, the one before
  // "note" does not.
  ASSERT_TRUE(Parse("; the site's board\n"
                    "[Line]\n"
                    "LINE = rules\n"
                    "5551234 = busy 2, csid \"ACME; SALES\", hang up after 3, seconds per page 12 ; note\n"
                    "555* = modem V.29, compression t4-2d, ecm no, noise -52.5, attenuation 20\n"
                    "# a comment line\n"
                    "9 = no dial tone\n"
                    "8 = NO ANSWER\n"
                    "7 = voice\n"
                    "6 = busy\n"
                    "[print]\n"
                    "command = lp -d \"office printer\"\n",
                    &s).ok());
  EXPECT_EQ(s.line, LineKind::kRules);
  ASSERT_EQ(s.remotes.size(), 6u);
  const RemoteMachine& a = s.remotes[0];
  EXPECT_EQ(a.pattern, "5551234");
  // "busy 2" is a count of busy calls ahead of a machine that does answer, so the kind stays kFax.
  // A bare "busy", as for number 6, sets the kind to kBusy, with no count.
  EXPECT_EQ(a.answer, AnswerKind::kFax);
  EXPECT_EQ(a.busy_calls, 2);
  EXPECT_EQ(a.csid, "ACME; SALES");
  EXPECT_EQ(a.hang_up_after, 3);
  EXPECT_EQ(a.seconds_per_page, 12);
  const RemoteMachine& b = s.remotes[1];
  EXPECT_EQ(b.fastest_modem, ModemKind::kV29);
  // Naming t4-2d keeps one-dimensional T.4 as well, so the result is a set of both.
  EXPECT_EQ(b.compressions, kCompressT4OneD | kCompressT4TwoD);
  EXPECT_FALSE(b.ecm);
  EXPECT_DOUBLE_EQ(b.noise_dbm0, -52.5);
  EXPECT_DOUBLE_EQ(b.attenuation_db, 20);
  EXPECT_EQ(s.remotes[2].answer, AnswerKind::kNoDialTone);
  EXPECT_EQ(s.remotes[3].answer, AnswerKind::kNoAnswer);
  EXPECT_EQ(s.remotes[4].answer, AnswerKind::kVoice);
  EXPECT_EQ(s.remotes[5].answer, AnswerKind::kBusy);
  // The command is split into words at blanks, and quotes hold a word with a blank together.
  EXPECT_EQ(s.print_command, (std::vector<std::string>{"lp", "-d", "office printer"}));
}

TEST(BoardSettingsTest, ADamagedLineIsAnErrorNamingTheFileAndTheLine) {
  // The field what is only the start of the expected message, so some rows stop before the quoted
  // clause. The rows cover values out of range as well as unknown words: a count of 0, a noise
  // level above 0, a negative attenuation, and a CSID of 21 letters where T.30 has room for 20.
  // The empty line in the second row shows that blank lines are counted.
  const struct {
    const char* text;
    const char* what;
  } cases[] = {
      {"[line]\n5551234 = bsy\n", "BOARD.CFG line 2: not a rule: \"bsy\""},
      {"[line]\n\n5551234 = busy x\n", "BOARD.CFG line 3: not a rule: \"busy x\""},
      {"[line]\n1 = hang up after 0\n", "BOARD.CFG line 2: not a rule: \"hang up after 0\""},
      {"[line]\n1 = csid \"ABCDEFGHIJKLMNOPQRSTU\"\n", "BOARD.CFG line 2: not a rule"},
      {"[line]\n1 = csid \"OPEN\n", "BOARD.CFG line 2: a quote is not closed"},
      {"[line]\n1 = modem v34\n", "BOARD.CFG line 2: not a rule: \"modem v34\""},
      {"[line]\n1 = compression jbig\n", "BOARD.CFG line 2: not a rule"},
      {"[line]\n1 = noise 3\n", "BOARD.CFG line 2: not a rule: \"noise 3\""},
      {"[line]\n1 = attenuation -1\n", "BOARD.CFG line 2: not a rule"},
      {"[line]\n1 = ecm maybe\n", "BOARD.CFG line 2: not a rule"},
      {"[line]\nline = modem\n", "BOARD.CFG line 2: the modem line needs its device"},
      {"[line]\nline = modem /dev/ttyS0 /dev/ttyS1\n", "BOARD.CFG line 2: the modem line needs its device"},
      {"[line]\nline = modems /dev/ttyS0\n", "BOARD.CFG line 2: not a [line] setting: \"line\""},
      {"[line]\n55a = busy\n", "BOARD.CFG line 2: not a [line] setting: \"55a\""},
      {"[line]\n5551234 busy\n", "BOARD.CFG line 2: \"=\" missing"},
      {"1 = busy\n", "BOARD.CFG line 1: a setting before the first part"},
      {"[modem]\n", "BOARD.CFG line 1: unknown part [modem]"},
      {"[print]\nprinter = lp\n", "BOARD.CFG line 2: not a [print] setting: \"printer\""},
      {"[print]\ncommand =\n", "BOARD.CFG line 2: the print command is empty"},
  };
  for (const auto& c : cases) {
    // Fresh settings for each row, so nothing read before an error carries over to the next.
    BoardSettings s;
    Result r = Parse(c.text, &s);
    EXPECT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.what().rfind(c.what, 0), 0u) << c.text << " gave " << r.what();
  }
}

TEST(BoardSettingsTest, TheModemLineKeepsItsDeviceAsWritten) {
  // The word modem is accepted in any case, but the device is a host path where case matters and
  // must come out as written. Quotes are taken off, and they are needed when the path has a blank,
  // as in the last check.
  for (const char* text : {"[line]\nLine = MODEM /dev/ttyUSB0\n", "[line]\nline = modem \"/dev/ttyUSB0\" ; the fax modem\n"}) {
    BoardSettings s;
    ASSERT_TRUE(Parse(text, &s).ok()) << text;
    EXPECT_EQ(s.line, LineKind::kModem) << text;
    EXPECT_EQ(s.modem_device, "/dev/ttyUSB0") << text;
  }
  BoardSettings s;
  ASSERT_TRUE(Parse("[line]\nline = modem \"/dev/serial/by-id/usb-Fax Modem\"\n", &s).ok());
  EXPECT_EQ(s.modem_device, "/dev/serial/by-id/usb-Fax Modem");
}

TEST(BoardSettingsTest, DialPatternsMatchTheDigitsOfTheDialString) {
  EXPECT_EQ(DialDigits("9,(555) 123-4567"), "95551234567");
  const struct {
    const char* pattern;
    const char* digits;
    bool match;
  } cases[] = {
      {"5551234", "5551234", true}, {"5551234", "55512345", false}, {"555*", "5551234", true},
      {"555*", "555", true},        {"*34", "5551234", true},       {"*34", "5551243", false},
      {"555?234", "5559234", true}, {"555?234", "555234", false},   {"*", "", true},
      {"*****9", "1234569", true},  {"**********x", "1111111111111111111111111111", false},
      {"*12*3", "1121213", true},   {"1*2?", "1332", false},        {"", "", true},
      {"", "1", false},             {"5?5*", "5", false},
      // Many stars against a long number: no exponential going back.
      {"*1*1*1*1*1*1*1*1*1*1*2", "1111111111111111111111111111111111111111111111111111111111111", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchDialPattern(c.pattern, c.digits), c.match) << c.pattern << " " << c.digits;
}

TEST(BoardSettingsTest, TheFirstMatchingRuleWinsAndAnUnknownNumberTakesEverything) {
  BoardSettings s;
  ASSERT_TRUE(Parse("[line]\n5551234 = busy\n555* = no answer\n", &s).ok());
  // 5551234 fits both rules and gets the one written first; 5559999 fits only the second.
  EXPECT_EQ(RemoteFor(s, "5551234").answer, AnswerKind::kBusy);
  EXPECT_EQ(RemoteFor(s, "5559999").answer, AnswerKind::kNoAnswer);
  // No rule fits, so this is the default machine: a fax that answers at once, never hangs up
  // early, has error correction on and takes modems up to V.17.
  const RemoteMachine other = RemoteFor(s, "4441234");
  EXPECT_EQ(other.answer, AnswerKind::kFax);
  EXPECT_EQ(other.busy_calls, 0);
  EXPECT_EQ(other.hang_up_after, 0);
  EXPECT_TRUE(other.ecm);
  EXPECT_EQ(other.fastest_modem, ModemKind::kV17);
}

TEST(BoardSettingsTest, TheFileIsFoundIgnoringCaseAndMayBeMissing) {
  testing::TempSite site(false);
  BoardSettings s;
  // A missing file is no error. It leaves the simulated line, no rules and no print command.
  ASSERT_TRUE(ReadBoardSettings(site.root(), &s).ok());
  EXPECT_EQ(s.line, LineKind::kSimulated);
  EXPECT_TRUE(s.remotes.empty());
  EXPECT_TRUE(s.print_command.empty());

  // The name is in lower case and the lines end in CR LF; neither may show in the values, so the
  // command is "lp" with no CR.
  site.WriteFile("board.cfg", "[print]\r\ncommand = lp\r\n");
  ASSERT_TRUE(ReadBoardSettings(site.root(), &s).ok());
  EXPECT_EQ(s.print_command, std::vector<std::string>{"lp"});

  site.WriteFile("board.cfg", "[print]\r\nbad\r\n");
  Result r = ReadBoardSettings(site.root(), &s);
  // The message gives the full path with the name as it is on disk, not the BOARD.CFG spelling.
  EXPECT_EQ(r.what(), site.root() + "/board.cfg line 2: \"=\" missing");
}

}  // namespace
}  // namespace faxgate::boards
