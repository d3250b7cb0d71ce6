/*
 * Tests the readable text form of the setup: sections [admin] and [service] with "key = value"
 * lines. ParseSetupText turns such text into a SetupConfig or refuses it with a line number, and
 * FormatSetupText prints the configuration back. One sample text is both parsed and compared with
 * its printed form, a table of faulty inputs covers the errors, and a last test sends difficult
 * values through both directions.
 */
#include "tools/setup_text.h"

#include <gtest/gtest.h>

#include <string>

namespace faxgate::tools {
namespace {

// The first service's keys, written as the text form prints them back.
const std::string kFaxService =
    "name = FAX\n"
    "type = FAX\n"
    "fax_number = +41 1 234 56 78\n"
    "max_attempts = 20\n"
    "dial_prefix = 0\n"
    "voice_number = \"  two leading blanks\"\n"
    "cover_top = TOP\n"
    "cover_bottom = a=b # not a comment\n";

// Mixes what a hand-edited file may contain: CR LF and plain line ends, blanks around keys, values
// and section names, indented comments and empty lines. None of this may show up in the parsed
// values.
const std::string kSample =
    "# site setup\r\n"
    "[admin]\r\n"
    "  administrator   =   GATEADMIN  \r\n"
    "incoming_fax_to = Both\r\n"
    "\t# blanks before a comment\r\n"
    "watchdog_minutes = -7\r\n"
    "\r\n"
    "[ service ]\n" +
    kFaxService +
    "[service]\n"
    "name = mail\n"
    "type = ems\n"
    "[service]\n"
    "name = TELEX\n"
    "type = TLX\n"
    "class = 2\n";

TEST(SetupTextTest, ParsesEveryKeyAndDerivesTheClass) {
  SetupConfig c;
  std::string error;
  ASSERT_EQ(ParseSetupText(kSample, &c, &error), 0) << error;
  EXPECT_EQ(c.admin.administrator, "GATEADMIN");
  EXPECT_EQ(c.admin.incoming_fax_to, "Both");
  // The sample does not name a printer driver; a missing key gives an empty text, not an error.
  EXPECT_EQ(c.admin.printer_driver, "");
  EXPECT_EQ(c.admin.watchdog_minutes, "-7");
  // Must hold before the services are indexed below, so it is an assertion that ends the test.
  ASSERT_EQ(c.services.size(), 3u);
  const ServiceSettings& fax = c.services[0];
  EXPECT_EQ(fax.name, "FAX");
  EXPECT_EQ(fax.type, "FAX");
  EXPECT_EQ(fax.service_class, kClassFax);
  EXPECT_EQ(fax.fax_number, "+41 1 234 56 78");
  EXPECT_EQ(fax.max_attempts, "20");
  EXPECT_EQ(fax.dial_prefix, "0");
  // The quotes are there to protect the leading blanks and are not part of the value.
  EXPECT_EQ(fax.voice_number, "  two leading blanks");
  EXPECT_EQ(fax.cover_top, "TOP");
  // A # starts a comment just at the beginning of a line, and the first = splits key from value;
  // later ones belong to the value.
  EXPECT_EQ(fax.cover_bottom, "a=b # not a comment");
  // Kept as typed; the class comes from the type, ignoring its case.
  EXPECT_EQ(c.services[1].name, "mail");
  EXPECT_EQ(c.services[1].type, "ems");
  EXPECT_EQ(c.services[1].service_class, kClassEms);
  // An explicit class wins over the type's.
  EXPECT_EQ(c.services[2].type, "TLX");
  EXPECT_EQ(c.services[2].service_class, kClassFax);
}

// The type must match as a whole but may be in any case. Unknown or empty text gives -1, and
// blanks are not trimmed here.
TEST(SetupTextTest, ClassOfType) {
  const struct {
    const char* type;
    int service_class;
  } cases[] = {{"EMS", 0}, {"TLX", 1},   {"FAX", 2}, {"Fax", 2},
               {"tlx", 1}, {"FAXX", -1}, {"", -1},   {" FAX", -1}};
  for (const auto& t : cases) EXPECT_EQ(ClassOfType(t.type), t.service_class) << t.type;
}

TEST(SetupTextTest, RejectsBadInputWithItsLineNumber) {
  // One character more than a value may have; substr(1) below makes the longest accepted value of
  // 79. The quotes around a value do not count towards the limit.
  const std::string long_value(80, 'x');
  std::string many_fax;
  for (int i = 0; i < 25; ++i)
    many_fax += "[service]\nname = F" + std::to_string(i) + "\ntype = FAX\n";
  // Together these are 48 services, so the limit is counted for each class and not for the whole
  // file.
  std::string many_mixed;  // 24 of each class are fine
  for (int i = 0; i < 24; ++i) {
    many_mixed += "[service]\nname = F" + std::to_string(i) + "\ntype = FAX\n";
    many_mixed += "[service]\nname = E" + std::to_string(i) + "\ntype = EMS\n";
  }
  // Faults of one line name that line. A missing name or type is known only when the section ends,
  // and the error then names the line that opened it. Numbers may have leading blanks but no
  // trailing ones, and a class must be exactly one digit, so "02" is refused.
  const struct {
    std::string text;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"[printer]\n", "line 1: unknown section [printer]"},
      {"[admin\n", "line 1: bad section line [admin"},
      {"administrator = X\n", "line 1: \"administrator\" outside a section"},
      {"# one\n\n[admin]\ncolour = red\n", "line 4: unknown key \"colour\" in [admin]"},
      {"[service]\nname = F\ntype = FAX\nwatchdog_minutes = 5\n",
       "line 4: unknown key \"watchdog_minutes\" in [service]"},
      {"[admin]\nclass = 2\n", "line 2: unknown key \"class\" in [admin]"},
      {"[admin]\nadministrator\n", "line 2: expected \"key = value\" or \"[section]\""},
      {"[admin]\r\nadministrator = " + long_value + "\r\n",
       "line 2: value of \"administrator\" longer than 79 characters"},
      {"[admin]\nadministrator = " + long_value.substr(1) + "\n", nullptr},
      {"[admin]\nadministrator = \"" + long_value + "\"\n",
       "line 2: value of \"administrator\" longer than 79 characters"},
      {"[admin]\nwatchdog_minutes = 4O\n",
       "line 2: \"watchdog_minutes\" is not a number from -32768 to 32767: 4O"},
      {"[admin]\nwatchdog_minutes = 32768\n",
       "line 2: \"watchdog_minutes\" is not a number from -32768 to 32767: 32768"},
      {"[admin]\nwatchdog_minutes = -32768\n", nullptr},
      {"[admin]\nwatchdog_minutes = \"  12\"\n", nullptr},  // leading blanks, as read
      {"[admin]\nwatchdog_minutes = \"12 \"\n",
       "line 2: \"watchdog_minutes\" is not a number from -32768 to 32767: 12 "},
      {"[admin]\nwatchdog_minutes = -\n",
       "line 2: \"watchdog_minutes\" is not a number from -32768 to 32767: -"},
      {"[service]\nname = F\ntype = FAX\nmax_attempts = 5 times\n",
       "line 4: \"max_attempts\" is not a number from -32768 to 32767: 5 times"},
      {"[admin]\nincoming_fax_to = Printr\n",
       "line 2: bad incoming_fax_to \"Printr\" (Administrator, Printer or Both)"},
      {"[admin]\nincoming_fax_to = printer\n", nullptr},
      {"[service]\nname = F\ntype = FOX\n", "line 3: bad type \"FOX\" (EMS, FAX or TLX)"},
      {"[service]\nname = F\ntype = FAX\nclass = 3\n", "line 4: bad class \"3\" (0, 1 or 2)"},
      {"[service]\nname = F\ntype = FAX\nclass = 02\n", "line 4: bad class \"02\" (0, 1 or 2)"},
      {"[service]\nname = FAX\n\n[admin]\n", "line 1: [service] without a type"},
      {"[admin]\n[service]\ntype = FAX\n", "line 2: [service] without a name"},
      {"[service]\nname =\ntype = FAX\n", "line 2: empty service name"},
      {"[service]\nname = FAXSERVER\ntype = FAX\n",
       "line 2: service name \"FAXSERVER\" longer than 8 characters"},
      {"[service]\nname = FAXSERVE\ntype = FAX\n", nullptr},
      {"[service]\nname = F\nname = G\ntype = FAX\n", "line 3: \"name\" given twice"},
      {"[admin]\n[admin]\n", "line 2: second [admin] section"},
      {"[admin]\nadministrator = \"open\n",
       "line 2: value of \"administrator\": missing closing quote"},
      {"[admin]\nadministrator = \"a\" b\n",
       "line 2: value of \"administrator\": text after closing quote"},
      {"[admin]\nadministrator = \"a\\q\"\n",
       "line 2: value of \"administrator\": unknown escape \\q"},
      {"[admin]\nadministrator = \"a\\x00\"\n",
       "line 2: value of \"administrator\": bad \\x escape"},
      {many_fax, "line 73: more than 24 services of class 2"},
      {many_mixed, nullptr},
  };
  for (const auto& t : cases) {
    SetupConfig c;
    // Set before the call to show that a refused text leaves the caller's configuration alone,
    // even when earlier lines were good.
    c.admin.administrator = "untouched";
    std::string error;
    int rc = ParseSetupText(t.text, &c, &error);
    if (t.error == nullptr) {
      EXPECT_EQ(rc, 0) << t.text << "\n" << error;
    } else {
      EXPECT_EQ(rc, -1) << t.text;
      EXPECT_EQ(error, t.error) << t.text;
      EXPECT_EQ(c.admin.administrator, "untouched") << "partly parsed: " << t.text;
    }
  }
}

TEST(SetupTextTest, PrintsTheTextForm) {
  SetupConfig c;
  std::string error;
  ASSERT_EQ(ParseSetupText(kSample, &c, &error), 0) << error;
  // Keys without a value are printed too, so the output shows what can be set. The class line
  // appears only where the class differs from the one the type gives: TELEX has type TLX but class
  // 2. The fax service comes back exactly as it was typed, with quotes just where the blanks need
  // them.
  EXPECT_EQ(FormatSetupText(c),
            "[admin]\n"
            "administrator = GATEADMIN\n"
            "incoming_fax_to = Both\n"
            "printer_driver =\n"
            "watchdog_minutes = -7\n"
            "\n"
            "[service]\n" +
            kFaxService +
            "\n"
            "[service]\n"
            "name = mail\n"
            "type = ems\n"
            "fax_number =\n"
            "max_attempts =\n"
            "dial_prefix =\n"
            "voice_number =\n"
            "cover_top =\n"
            "cover_bottom =\n"
            "\n"
            "[service]\n"
            "name = TELEX\n"
            "type = TLX\n"
            "class = 2\n"
            "fax_number =\n"
            "max_attempts =\n"
            "dial_prefix =\n"
            "voice_number =\n"
            "cover_top =\n"
            "cover_bottom =\n");
}

// Values as a foreign setup editor may have stored them come back unchanged
// through the text form.
TEST(SetupTextTest, AwkwardValuesSurviveFormatAndParse) {
  // Each value would be changed or misread if it were written bare in the wrong place: blanks at
  // the ends, a quote at the start, control characters, line ends. The length 6 counts "ctl" and
  // the three bytes after it.
  const std::string values[] = {
      "",
      " leading",
      "trailing\t",
      "\"starts with a quote",
      "inner \"quotes\" and \\ stay plain",
      "tab\there",
      "line\nbreak\r",
      std::string("ctl\x01\x1f\x7f", 6),
      "latin-1 \xe9\xfc",
      "# hash first",
      "[bracket]",
      "= sign",
  };
  for (const std::string& v : values) {
    SetupConfig c;
    // The value goes into fields that take free text. The number fields and the short service name
    // have rules of their own and would refuse most of these.
    c.admin.administrator = v;
    c.admin.printer_driver = v;
    ServiceSettings s;
    s.name = "FAX";
    s.type = "FAX";
    // A class that does not follow from the type FAX, so the text needs a class line and parsing
    // must obey it.
    s.service_class = kClassTlx;
    s.fax_number = v;
    s.cover_bottom = v;
    c.services.push_back(s);
    std::string text = FormatSetupText(c);
    SetupConfig back;
    std::string error;
    // Ends the test at the first value that cannot be parsed, printing the text that caused it.
    ASSERT_EQ(ParseSetupText(text, &back, &error), 0) << text << error;
    EXPECT_EQ(back.admin.administrator, v) << text;
    EXPECT_EQ(back.admin.printer_driver, v) << text;
    ASSERT_EQ(back.services.size(), 1u);
    EXPECT_EQ(back.services[0].fax_number, v) << text;
    EXPECT_EQ(back.services[0].cover_bottom, v) << text;
    EXPECT_EQ(back.services[0].service_class, kClassTlx) << text;
  }
}

}  // namespace
}  // namespace faxgate::tools
