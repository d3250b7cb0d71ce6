// The real faxgate-setup and faxgate-list binaries, run in a site.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "lib/list_format.h"
#include "tests/support/program_run.h"
#include "tools/list_tool.h"
#include "tests/support/temp_site.h"

namespace {

using faxgate::testing::RunShellCommand;
using faxgate::testing::ShellQuote;
using faxgate::testing::TempSite;
using Result = faxgate::testing::RunResult;

// Host-side path, counted from the site's top directory. The tools run inside KVS and print the
// same list as TRANSITLIST\OUTLIST.
constexpr const char kOutPath[] = "KVS/TRANSITLIST/OUTLIST";

// Runs a command line of the site's tools in the gateway root (the working
// directory the site set up); "faxgate-" names are taken from the build.
Result RunTools(const TempSite& site, const std::vector<std::string>& args,
                const std::string& input = "") {
  std::string cmd;
  // The words become one shell line. Each is quoted, so values such as "( )" or "+41 1 234 56 78"
  // arrive as single arguments; only a bare "|" stays unquoted, which lets the shell build a
  // pipeline from it.
  for (const std::string& a : args) {
    if (!cmd.empty()) cmd += ' ';
    if (a == "|") {
      cmd += a;
    } else if (a.rfind("faxgate-", 0) == 0) {
      // The prefix is tested on each word, not just the first, so the second tool of a pipeline is
      // found as well. An option value that began with "faxgate-" would be turned into a path too.
      cmd += ShellQuote(std::string(FAXGATE_BIN_DIR) + "/" + a);
    } else {
      cmd += ShellQuote(a);
    }
  }
  // Written even when input is empty: the tool then reads an empty file instead of inheriting the
  // test runner's own standard input, on which it could block.
  site.WriteFile("stdin.txt", input);
  return RunShellCommand(site, "(" + cmd + ") <" + ShellQuote(site.Host("stdin.txt")));
}

// The integer after "key": in the object that starts at from.
long JsonNumber(const std::string& json, size_t from, const std::string& key) {
  // The search does not stop at the end of the object, so a key absent from it would be found in a
  // later one. Pass only keys that each object prints.
  size_t at = json.find("\"" + key + "\": ", from);
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return 0;
  // The offset skips the key plus four characters: two quotes, the colon and the space. For
  // due_time that is 8 + 4 = 12, which leaves strtol at the first digit; it stops by itself at the
  // comma or brace that follows.
  return std::strtol(json.c_str() + at + key.size() + 4, nullptr, 10);
}

// What a pass needs to send the items these tests add: the FAX services
// they name and their attachments.
void PrepareOutbound(const TempSite& site) {
  // FAX is the service that add uses when --service is absent, and FAX2 is there to be named
  // explicitly. The text goes into KVS because the command below names it relative to that
  // directory.
  site.WriteFile("KVS/site.txt",
                 "[service]\nname = FAX\ntype = FAX\n[service]\nname = FAX2\ntype = FAX\n");
  // A failed ASSERT returns from this helper only; the calling test runs on with a site that is
  // not set up, and its own checks fail after it.
  ASSERT_EQ(RunTools(site, {"faxgate-setup", "write", "site.txt"}).status, 0);
  // Add checks that outbound attachments exist and can be read, so a test that queues another file
  // name must add it here or write it itself.
  for (const char* file : {"A.TXT", "B.PCX", "C.TXT", "A", "B"}) {
    site.WriteFile(std::string("KVS/") + file, "page");
  }
}

TEST(ToolsCliTest, AddTwoItemsThenPrintThemAsJson) {
  TempSite site;
  PrepareOutbound(site);
  // Together with the reading taken after the second add, this brackets the creation times, so the
  // checks below hold however slowly the tools start.
  const std::time_t before = std::time(nullptr);
  Result a =
      RunTools(site, {"faxgate-list", "add", "--service", "FAX2", "--fax-number", "+41 1 234 56 78",
                      "--recipient", "Hans Muster", "--sender", "(Anna) ANNA@HQ", "--files",
                      "A.TXT,B.PCX", "--options=F1", "--attempts", "5", "--due", "1800000000"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_EQ(a.out, "added item 1 to TRANSITLIST\\OUTLIST\n");
  Result b = RunTools(site, {"faxgate-list", "add", "--fax-number", "0041", "--files", "C.TXT"});
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(b.out, "added item 2 to TRANSITLIST\\OUTLIST\n");
  const std::time_t after = std::time(nullptr);
  // 246 bytes of header and 2234 for each item, 4714 in all: the second add appended a record and
  // left no padding or second header.
  EXPECT_EQ(site.ReadFile(kOutPath).size(), 246u + 2 * 2234);

  Result p = RunTools(site, {"faxgate-list", "print", "--json"});
  ASSERT_EQ(p.status, 0) << p.err;
  const std::string& json = p.out;
  // These searches depend on item_number being the first key of its object, directly after the
  // brace.
  size_t first = json.find("{\"item_number\": 1,");
  size_t second = json.find("{\"item_number\": 2,");
  ASSERT_NE(first, std::string::npos) << json;
  ASSERT_NE(second, std::string::npos) << json;
  ASSERT_LT(first, second);
  EXPECT_EQ(json.find("{\"item_number\"", second + 1), std::string::npos) << "a third item";
  // Each item is cut out before its fields are looked up; otherwise a value printed for one item
  // could satisfy a check meant for the other.
  const std::string one = json.substr(first, second - first);
  const std::string two = json.substr(second);
  for (const char* field : {"\"status\": 2, \"status_name\": \"pending\"", "\"attempts_left\": 5",
                            "\"service\": \"FAX2\"", "\"fax_number\": \"+41 1 234 56 78\"",
                            "\"recipient\": \"Hans Muster\"", "\"sender\": \"(Anna) ANNA@HQ\"",
                            "\"file_list\": \"A.TXT,B.PCX\"", "\"fax_options\": \"F1\"",
                            "\"notice_text\": \"\"", "\"due_time\": 1800000000"}) {
    EXPECT_NE(one.find(field), std::string::npos) << field << "\n" << one;
  }
  // What add fills in when options are left out: service FAX, three attempts, an empty recipient
  // and "( )" as sender. The comma after the numbers keeps 2 or 3 from matching the start of a
  // longer number.
  for (const char* field :
       {"\"status\": 2,", "\"attempts_left\": 3,", "\"service\": \"FAX\"",
        "\"fax_number\": \"0041\"", "\"recipient\": \"\"", "\"sender\": \"( )\"",
        "\"file_list\": \"C.TXT\"", "\"fax_options\": \"\""}) {
    EXPECT_NE(two.find(field), std::string::npos) << field << "\n" << two;
  }
  const long created = JsonNumber(json, second, "created_time");
  EXPECT_GE(created, before);
  EXPECT_LE(created, after);
  EXPECT_EQ(JsonNumber(json, second, "due_time"), created);  // due now by default
  EXPECT_GE(JsonNumber(json, first, "created_time"), before);

  Result text = RunTools(site, {"faxgate-list", "print", "TRANSITLIST\\OUTLIST"});
  ASSERT_EQ(text.status, 0) << text.err;
  // rfind with position 0 can match only at the very start, so this means "begins with". The same
  // idiom is used for the other prefix checks here.
  EXPECT_EQ(text.out.rfind("item 1: pending (2)\n", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\nitem 2: pending (2)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  recipient       Hans Muster\n"), std::string::npos) << text.out;
}

// No setup is written and the attachment does not exist, yet the add succeeds: the checks on
// service, files and dialable digits apply to the outbound list only.
TEST(ToolsCliTest, AddsToTheInboundListToo) {
  TempSite site;
  Result a = RunTools(site, {"faxgate-list", "add", "TRANSITLIST\\INLIST", "--fax-number", "( )",
                             "--files", "INCOMING\\FAX0001.DCX", "--service", "EMS"});
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_FALSE(site.Exists(kOutPath));
  // Lower case and a forward slash must lead to the list that was added to as TRANSITLIST\INLIST.
  Result p = RunTools(site, {"faxgate-list", "print", "--json", "transitlist/inlist"});
  ASSERT_EQ(p.status, 0) << p.err;
  // The stored name has one backslash; JSON escapes it, so the output holds two and this literal
  // needs four.
  EXPECT_NE(p.out.find("\"file_list\": \"INCOMING\\\\FAX0001.DCX\""), std::string::npos) << p.out;
}

TEST(ToolsCliTest, TooLongRecipientIsRefusedAndTheListIsUnchanged) {
  TempSite site;
  PrepareOutbound(site);
  // A good item goes in first, so the refusal below is measured against a list with content and
  // not against a missing file.
  ASSERT_EQ(RunTools(site, {"faxgate-list", "add", "--fax-number", "1", "--files", "A"}).status, 0);
  const std::string before = site.ReadFile(kOutPath);
  Result r = RunTools(site, {"faxgate-list", "add", "--fax-number", "2", "--files", "B",
                             "--recipient", std::string(65, 'R')});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "faxgate-list: --recipient value is 65 characters long; the field holds at most 64\n");
  EXPECT_EQ(site.ReadFile(kOutPath), before);
  // A temporary file left by the refused add would show that writing had begun before the value
  // was checked.
  EXPECT_FALSE(site.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
  // One character less fits.
  EXPECT_EQ(RunTools(site, {"faxgate-list", "add", "--fax-number", "2", "--files", "B",
                            "--recipient", std::string(64, 'R')})
                .status,
            0);
}

// What a pass would reject later is refused at once, the field named.
TEST(ToolsCliTest, AddRefusesAnOutboundFaxNoPassCouldSend) {
  TempSite site;
  PrepareOutbound(site);
  site.MakeDir("KVS/FOLDER");
  site.WriteFile("KVS/LOCKED.TXT", "secret");
  // With no permission bits the file exists but cannot be opened, which separates "cannot be read"
  // from "does not exist".
  ASSERT_EQ(chmod(site.Host("KVS/LOCKED.TXT").c_str(), 0), 0);
  const bool root = geteuid() == 0;  // root reads any file
  // A null error marks a case that cannot occur for this user and is skipped: root opens
  // LOCKED.TXT in spite of its mode.
  const struct {
    std::vector<std::string> options;
    const char* error;
  } cases[] = {
      {{"--files", "A.TXT,MISSING.TXT"}, "faxgate-list: --files: MISSING.TXT does not exist\n"},
      {{"--files", "FOLDER"}, "faxgate-list: --files: FOLDER is a directory, not a file\n"},
      {{"--files", "LOCKED.TXT"},
       root ? nullptr : "faxgate-list: --files: LOCKED.TXT cannot be read: Permission denied\n"},
      {{"--service", "TELEX"}, "faxgate-list: --service: TELEX is not a FAX service of SETUP\\SRV.WDP\n"},
      {{"--attempts", "0"}, "faxgate-list: --attempts: 0 is below 1, so the fax would never be sent\n"},
      {{"--attempts", "-3"}, "faxgate-list: --attempts: -3 is below 1, so the fax would never be sent\n"},
      {{"--fax-number", "( )"}, "faxgate-list: --fax-number: \"( )\" has no digit to dial\n"},
  };
  for (const auto& c : cases) {
    if (!c.error) continue;
    // The base command is valid by itself. Each case repeats or adds one option after it, and the
    // later value wins: "--fax-number 123 ... --fax-number ( )" is judged as "( )". The option
    // under test is therefore the only reason for a refusal.
    std::vector<std::string> args = {"faxgate-list", "add", "--fax-number", "123", "--files", "A.TXT"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Result r = RunTools(site, args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.err, c.error);
    // No case may create the list, so one site serves them all; a file left by one would also
    // upset the next.
    EXPECT_FALSE(site.Exists(kOutPath)) << c.error;
  }
  // Without SRV.WDP no service is known, and the tool says where they come from.
  std::remove(site.Host("KVS/SETUP/SRV.WDP").c_str());
  // The command gives no --service, yet the error names that option: the default FAX is checked
  // like a value that was typed.
  Result none = RunTools(site, {"faxgate-list", "add", "--fax-number", "1", "--files", "A.TXT"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "faxgate-list: --service: FAX is not a FAX service of SETUP\\SRV.WDP (it names none; "
            "faxgate-setup writes it)\n");
  // The inbound list takes what the mail side puts there, as before.
  Result in = RunTools(site, {"faxgate-list", "add", "TRANSITLIST\\INLIST", "--fax-number", "( )",
                              "--files", "INCOMING\\FAX0001.DCX", "--attempts", "0"});
  // Zero attempts and a number without digits are both refused for the outbound list above, but
  // accepted here, even with SRV.WDP gone.
  EXPECT_EQ(in.status, 0) << in.err;
}

TEST(ToolsCliTest, PrintOfABadOrMissingListFails) {
  TempSite site;
  Result missing = RunTools(site, {"faxgate-list", "print"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "faxgate-list: TRANSITLIST\\OUTLIST: no such list\n");
  EXPECT_EQ(missing.out, "");
  EXPECT_FALSE(site.Exists(kOutPath));

  // Services and attachments are made valid before the damaged list is written, so the add further
  // down can fail only because of the list.
  PrepareOutbound(site);
  site.WriteFile(kOutPath, std::string(100, 'x'));
  Result bad = RunTools(site, {"faxgate-list", "print", "--json"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "faxgate-list: TRANSITLIST\\OUTLIST: bad header: the file is shorter than a list "
            "header (100 bytes)\n");
  EXPECT_EQ(bad.out, "");
  // Add has to read the existing list before it can append. A damaged one stops it and stays byte
  // for byte as it was, instead of being replaced by a new list.
  Result add = RunTools(site, {"faxgate-list", "add", "--fax-number", "1", "--files", "A"});
  EXPECT_EQ(add.status, 1);
  EXPECT_EQ(site.ReadFile(kOutPath), std::string(100, 'x'));
}

TEST(ToolsCliTest, BadUsage) {
  // 40000 is a number but too large for the field, and it gets the same message as "x". These are
  // faults of the command line, with exit status 2; a well-formed command that cannot be carried
  // out gives 1.
  const struct {
    std::vector<std::string> args;
    const char* problem;
  } cases[] = {
      {{"faxgate-list"}, "no command given"},
      {{"faxgate-list", "show"}, "unknown command show"},
      {{"faxgate-list", "print", "--xml"}, "unknown option --xml"},
      {{"faxgate-list", "print", "A", "B"}, "more than one LIST given"},
      {{"faxgate-list", "add", "--files", "A"}, "--fax-number is required"},
      {{"faxgate-list", "add", "--fax-number", "", "--files", "A"}, "--fax-number is required"},
      {{"faxgate-list", "add", "--fax-number", "1"}, "--files is required"},
      {{"faxgate-list", "add", "--fax-number", "1", "--files"}, "--files needs a value"},
      {{"faxgate-list", "add", "--fax-number", "1", "--files", "A", "--colour", "red"},
       "unknown option --colour"},
      {{"faxgate-list", "add", "--fax-number", "1", "--files", "A", "--attempts", "x"},
       "--attempts needs a number, not x"},
      {{"faxgate-list", "add", "--fax-number", "1", "--files", "A", "--attempts", "40000"},
       "--attempts needs a number, not 40000"},
      {{"faxgate-list", "add", "--fax-number", "1", "--files", "A", "--due", "soon"},
       "--due needs now, +MINUTES or seconds since 1970, not soon"},
      {{"faxgate-setup"}, "no command given"},
      {{"faxgate-setup", "edit"}, "unknown command edit"},
      {{"faxgate-setup", "print", "X"}, "print takes no arguments"},
      {{"faxgate-setup", "write", "A", "B"}, "write takes at most one FILE"},
  };
  for (const auto& t : cases) {
    // A new site for each case, so that a directory found afterwards can only come from this
    // command.
    TempSite site;
    Result r = RunTools(site, t.args);
    EXPECT_EQ(r.status, 2) << t.problem;
    // Standard error must open with the problem and go on with the usage of the same tool. Only
    // this prefix is compared, which leaves the rest of the usage text free to change.
    const std::string expected = t.args[0] + ": " + t.problem + "\nusage: " + t.args[0];
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
    EXPECT_FALSE(site.Exists("KVS/TRANSITLIST")) << t.problem;
    EXPECT_FALSE(site.Exists("KVS/SETUP")) << t.problem;
  }
  for (const char* tool : {"faxgate-list", "faxgate-setup"}) {
    TempSite site;
    Result r = RunTools(site, {tool, "--help"});
    EXPECT_EQ(r.status, 0);
    // Help that was asked for goes to standard output with status 0, unlike the usage shown after
    // an error.
    EXPECT_EQ(r.out.rfind("usage: " + std::string(tool) + " ", 0), 0u) << r.out;
  }
}

// Covers the cases a round trip could lose: a comment, a quoted value whose leading space counts,
// and a second service that gives only its name and type.
constexpr const char kSetupText[] =
    "# test site\n"
    "[admin]\n"
    "administrator = GATEADMIN\n"
    "incoming_fax_to = Both\n"
    "watchdog_minutes = 40\n"
    "[service]\n"
    "name = FAX\n"
    "type = FAX\n"
    "fax_number = +41 1 234 56 78\n"
    "max_attempts = 5\n"
    "cover_top = \" TOP\"\n"
    "[service]\n"
    "name = MHS\n"
    "type = EMS\n";

TEST(ToolsCliTest, SetupWriteThenPrintRoundTrips) {
  TempSite site;
  site.WriteFile("site.txt", kSetupText);
  // This text lies beside KVS, not in it, so it is passed by its host path; a bare "site.txt"
  // would be looked for in the gateway root.
  Result w = RunTools(site, {"faxgate-setup", "write", site.Host("site.txt")});
  ASSERT_EQ(w.status, 0) << w.err;
  const std::string adm = site.ReadFile("KVS/SETUP/ADM.WDP");
  const std::string srv = site.ReadFile("KVS/SETUP/SRV.WDP");
  ASSERT_EQ(adm.size(), 1396u);
  // A header of 246 bytes and two service records of 1684 make 3614. ADM.WDP has a fixed size, as
  // it holds a single record.
  ASSERT_EQ(srv.size(), 246u + 2 * 1684);
  // The explicit length takes the terminating zero into the comparison: nine letters and the zero
  // make 10. Without it the string would end at the zero and the terminator would go unchecked.
  EXPECT_EQ(adm.substr(356, 10), std::string("GATEADMIN\0", 10));
  // Offset 1442 within the first service record, which starts after the 246 header bytes. The
  // space before TOP shows that the quotes kept it and were not stored themselves.
  EXPECT_EQ(srv.substr(246 + 1442, 5), std::string(" TOP\0", 5));

  Result p = RunTools(site, {"faxgate-setup", "print"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out.rfind("[admin]\nadministrator = GATEADMIN\n", 0), 0u) << p.out;
  EXPECT_NE(p.out.find("cover_top = \" TOP\"\n"), std::string::npos) << p.out;

  // Both files are emptied first, so equality afterwards proves that the printed text alone
  // carries every setting; a write that did nothing would fail.
  site.WriteFile("KVS/SETUP/ADM.WDP", "");
  site.WriteFile("KVS/SETUP/SRV.WDP", "");
  Result again = RunTools(site, {"faxgate-setup", "write", "-"}, p.out);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(site.ReadFile("KVS/SETUP/ADM.WDP"), adm);
  EXPECT_EQ(site.ReadFile("KVS/SETUP/SRV.WDP"), srv);

  // Both tools run at once on the same files. The writer must not touch them before its input has
  // ended, or the printer could read files that are already cut short.
  Result piped = RunTools(site, {"faxgate-setup", "print", "|", "faxgate-setup", "write"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(site.ReadFile("KVS/SETUP/ADM.WDP"), adm);
  EXPECT_EQ(site.ReadFile("KVS/SETUP/SRV.WDP"), srv);
}

TEST(ToolsCliTest, SetupErrorNamesTheLineAndChangesNothing) {
  TempSite site;
  ASSERT_EQ(RunTools(site, {"faxgate-setup", "write"}, kSetupText).status, 0);
  const std::string adm = site.ReadFile("KVS/SETUP/ADM.WDP");
  const std::string srv = site.ReadFile("KVS/SETUP/SRV.WDP");
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"[admin]\nadministrator = OTHER\n[service]\nname = FAX\ntype = FOX\n",
       "faxgate-setup: <stdin>: line 5: bad type \"FOX\" (EMS, FAX or TLX)\n"},
      {"[admin]\nadministrator = OTHER\nprinter = LPT1\n",
       "faxgate-setup: <stdin>: line 3: unknown key \"printer\" in [admin]\n"},
      {"[admin]\nwatchdog_minutes = ten\n",
       "faxgate-setup: <stdin>: line 2: \"watchdog_minutes\" is not a number from -32768 to "
       "32767: ten\n"},
  };
  for (const auto& t : cases) {
    Result r = RunTools(site, {"faxgate-setup", "write", "-"}, t.text);
    EXPECT_EQ(r.status, 1) << t.text;
    EXPECT_EQ(r.err, t.error);
    EXPECT_EQ(site.ReadFile("KVS/SETUP/ADM.WDP"), adm);
    EXPECT_EQ(site.ReadFile("KVS/SETUP/SRV.WDP"), srv);
  }
  // A file that cannot be read must also leave the setup alone, and must not count as an empty
  // text.
  Result missing = RunTools(site, {"faxgate-setup", "write", site.Host("no-such.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  EXPECT_EQ(site.ReadFile("KVS/SETUP/ADM.WDP"), adm);
}

// An empty text, or one of comments only, would wipe every setting.
TEST(ToolsCliTest, SetupWriteRefusesAnEmptyText) {
  TempSite site;
  ASSERT_EQ(RunTools(site, {"faxgate-setup", "write"}, kSetupText).status, 0);
  const std::string adm = site.ReadFile("KVS/SETUP/ADM.WDP");
  const std::string srv = site.ReadFile("KVS/SETUP/SRV.WDP");
  site.WriteFile("empty.txt", "");
  // The three ways to supply a text: standard input by default, standard input by "-", and a file.
  // In the last case the piped text is ignored and empty.txt is what gets refused.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"faxgate-setup", "write"},
        std::vector<std::string>{"faxgate-setup", "write", "-"},
        std::vector<std::string>{"faxgate-setup", "write", site.Host("empty.txt")}}) {
    for (const char* text : {"", "\n  \n", "# nothing yet\n"}) {
      Result r = RunTools(site, args, text);
      EXPECT_EQ(r.status, 1) << args.size() << " \"" << text << "\"";
      EXPECT_NE(r.err.find(": no [admin] or [service] section; the setup files are left as they were"),
                std::string::npos)
          << r.err;
      EXPECT_EQ(site.ReadFile("KVS/SETUP/ADM.WDP"), adm);
      EXPECT_EQ(site.ReadFile("KVS/SETUP/SRV.WDP"), srv);
    }
  }
  // A single section is a text: it writes what it gives.
  EXPECT_EQ(RunTools(site, {"faxgate-setup", "write"}, "[admin]\n").status, 0);
}

// Typed at a terminal, "write" without a FILE would wait for text that the
// person does not know to type: it says what it needs instead.
TEST(ToolsCliTest, SetupWriteWithoutAFileDoesNotReadATerminal) {
  TempSite site;
  // A pseudo-terminal stands in for the user's. O_NOCTTY keeps it from becoming the controlling
  // terminal of the test process.
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // The slave side cannot be opened by the shell until access has been granted and the lock
  // released, in this order.
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string terminal = ptsname(master);
  // Started directly, since RunTools would put a file on standard input. Nothing is ever typed, so
  // a tool that did read would wait forever; timeout ends it after 10 seconds and the status is
  // then not 2.
  Result r = RunShellCommand(site, "timeout 10 " + ShellQuote(std::string(FAXGATE_BIN_DIR) +
                                                              "/faxgate-setup") +
                                       " write <" + ShellQuote(terminal));
  // The master stays open until the command has ended; closed earlier, the slave would be hung up
  // and the tool would no longer face a live terminal.
  close(master);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("write needs a FILE, '-' or the text on standard input (a pipe or a file)"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(site.Exists("KVS/SETUP"));
}

TEST(ToolsCliTest, SetupPrintWithoutFilesFails) {
  TempSite site;
  Result r = RunTools(site, {"faxgate-setup", "print"});
  EXPECT_EQ(r.status, 1);
  // Only the prefix is compared, as the system's own reason follows it.
  EXPECT_EQ(r.err.rfind("faxgate-setup: SETUP\\ADM.WDP: cannot open: ", 0), 0u) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace

namespace queue {

using faxgate::ListItem;
using faxgate::tools::ReadWholeList;
using faxgate::tools::WholeList;
using faxgate::tools::WriteWholeList;

// A queue of four items as passes leave them: 1 pending, 2 submitted,
// 3 sent, 4 rejected with a two-line notice.
void MakeQueue(const TempSite& site) {
  PrepareOutbound(site);
  // The fixed due time and the shared number leave the recipient as the visible difference between
  // the items. They get the numbers 1 to 4, so item n is at index n - 1 below.
  for (const char* who : {"Anna", "Bert", "Cleo", "Dora"}) {
    ASSERT_EQ(RunTools(site, {"faxgate-list", "add", "--fax-number", "+41 1 234", "--files",
                              "A.TXT", "--recipient", who, "--due", "1800000000"})
                  .status,
              0);
  }
  WholeList whole;
  std::string error;
  // This runs inside the test process, not in a tool, so the relative list name works only while
  // the process stands in the gateway root.
  ASSERT_EQ(ReadWholeList("TRANSITLIST\\OUTLIST", &whole, &error), 0) << error;
  ASSERT_EQ(whole.items.size(), 4u);
  whole.items[1].set_status(faxgate::kStatusSubmitted);
  whole.items[1].set_text(faxgate::kNoticeTextField, "Submitted to fax process as event 7 on X");
  whole.items[2].set_status(faxgate::kStatusSent);
  whole.items[3].set_status(faxgate::kStatusRejected);
  whole.items[3].set_attempts_left(0);
  // The "|" separates the lines of a notice within the one field; status prints what follows it on
  // a line of its own.
  whole.items[3].set_text(faxgate::kNoticeTextField, "Busy|after 3 attempts");
  ASSERT_EQ(WriteWholeList("TRANSITLIST\\OUTLIST", whole, &error), 0) << error;
}

TEST(ToolsCliTest, StatusShowsOneLinePerItem) {
  TempSite site;
  MakeQueue(site);
  Result all = RunTools(site, {"faxgate-list", "status"});
  ASSERT_EQ(all.status, 0) << all.err;
  std::vector<std::string> lines;
  // Collects only text that ends in a newline; an unfinished last line would be dropped.
  for (size_t at = 0, end; (end = all.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(all.out.substr(at, end - at));
  // Item 4's notice has a second line, under the first.
  ASSERT_EQ(lines.size(), 6u) << all.out;
  // The notice column starts at 86: due at 24, recipient 18 further at 42, fax number 22 further
  // at 64, and 22 more. The second notice line is indented to that column, and the other columns
  // are blank.
  EXPECT_EQ(lines[5], std::string(86, ' ') + "after 3 attempts");
  EXPECT_EQ(lines[0].rfind("ITEM  STATE      TRIES  DUE               RECIPIENT", 0), 0u) << lines[0];
  // Head and tail of each row are compared and the due column between them is left out. An item
  // without a notice ends right after its fax number, so padding at the end of the line would fail
  // the tail check.
  const struct {
    const char* head;
    const char* tail;
  } rows[] = {
      {"   1  pending        3  ", "Anna                  +41 1 234"},
      {"   2  submitted      3  ", "Bert                  +41 1 234             Submitted to fax process as event 7 on X"},
      {"   3  sent           3  ", "Cleo                  +41 1 234"},
      {"   4  rejected       0  ", "Dora                  +41 1 234             Busy"},
  };
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i + 1].rfind(rows[i].head, 0), 0u) << lines[i + 1];
    const std::string tail = rows[i].tail;
    // Must be fatal: for a line shorter than the tail, the unsigned subtraction below would wrap
    // and substr would throw.
    ASSERT_GE(lines[i + 1].size(), tail.size());
    EXPECT_EQ(lines[i + 1].substr(lines[i + 1].size() - tail.size()), tail) << lines[i + 1];
  }
  Result rejected = RunTools(site, {"faxgate-list", "status", "--state", "rejected"});
  ASSERT_EQ(rejected.status, 0);
  // Three newlines: the heading, Dora's row and the second line of her notice.
  EXPECT_EQ(std::count(rejected.out.begin(), rejected.out.end(), '\n'), 3) << rejected.out;
  EXPECT_NE(rejected.out.find("Dora"), std::string::npos);
  Result bad = RunTools(site, {"faxgate-list", "status", "--state", "done"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--state needs pending, submitted, sent or rejected, not done"),
            std::string::npos);
}

TEST(ToolsCliTest, RemoveAndRetryChangeOnlyTheirItem) {
  TempSite site;
  MakeQueue(site);
  WholeList before;
  std::string error;
  ASSERT_EQ(ReadWholeList("TRANSITLIST\\OUTLIST", &before, &error), 0);

  Result retry = RunTools(site, {"faxgate-list", "retry", "4", "--attempts", "2"});
  ASSERT_EQ(retry.status, 0) << retry.err;
  EXPECT_EQ(retry.out, "item 4 of TRANSITLIST\\OUTLIST is pending, due now, 2 attempts left\n");
  // Read after the retry has finished, so the stored due time may be slightly earlier; the check
  // below allows five seconds either way.
  const std::time_t now = std::time(nullptr);
  Result remove = RunTools(site, {"faxgate-list", "remove", "1"});
  ASSERT_EQ(remove.status, 0) << remove.err;
  EXPECT_EQ(remove.out, "removed item 1 from TRANSITLIST\\OUTLIST\n");

  WholeList after;
  ASSERT_EQ(ReadWholeList("TRANSITLIST\\OUTLIST", &after, &error), 0);
  ASSERT_EQ(after.items.size(), 3u);
  EXPECT_EQ(after.header, before.header);
  // Items 2 and 3 move up one place with their bytes unchanged. Removal does not renumber, which
  // is why item 4 is still found by its number at index 2.
  EXPECT_EQ(after.items[0].bytes, before.items[1].bytes);
  EXPECT_EQ(after.items[1].bytes, before.items[2].bytes);
  ListItem retried = after.items[2];
  EXPECT_EQ(retried.item_number(), 4);
  EXPECT_EQ(retried.status(), faxgate::kStatusPending);
  EXPECT_EQ(retried.attempts_left(), 2);
  EXPECT_LE(std::abs(retried.due_time() - static_cast<int32_t>(now)), 5);
  // Nothing else of the item changed.
  retried.set_status(before.items[3].status());
  retried.set_attempts_left(before.items[3].attempts_left());
  retried.set_due_time(before.items[3].due_time());
  // With status, attempts and due time put back, the whole record must match the old one, so retry
  // also keeps the rejection notice.
  EXPECT_EQ(retried.bytes, before.items[3].bytes);
  EXPECT_FALSE(site.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));

  // A sent item may be retried too. Without --attempts it gets exactly one, although three were
  // left, and its number still finds it after item 1 has gone.
  Result once = RunTools(site, {"faxgate-list", "retry", "3"});
  ASSERT_EQ(once.status, 0) << once.err;
  EXPECT_EQ(once.out, "item 3 of TRANSITLIST\\OUTLIST is pending, due now, 1 attempt left\n");
}

TEST(ToolsCliTest, RemoveAndRetryRefuseWhatWouldLoseOrDoubleAFax) {
  TempSite site;
  MakeQueue(site);
  // A second item numbered 3.
  WholeList whole;
  std::string error;
  ASSERT_EQ(ReadWholeList("TRANSITLIST\\OUTLIST", &whole, &error), 0);
  // A copy of the whole record, number included, so a command for item 3 cannot tell which of the
  // two is meant.
  whole.items.push_back(whole.items[2]);
  ASSERT_EQ(WriteWholeList("TRANSITLIST\\OUTLIST", whole, &error), 0);
  const std::string before = site.ReadFile(kOutPath);
  // Zero attempts is a usage error for retry, status 2, whereas add refuses it with 1. The last
  // case names a list that does not exist, which remove must report without creating it.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* error;
  } cases[] = {
      {{"remove", "2"}, 1, "item 2 is submitted to the board, its job still live there"},
      {{"retry", "2"}, 1, "item 2 is submitted to the board, its job still live there"},
      {{"remove", "9"}, 1, "TRANSITLIST\\OUTLIST: no item 9"},
      {{"retry", "3"}, 1, "2 items have the number 3; none was changed"},
      {{"remove", "3"}, 1, "2 items have the number 3; none was changed"},
      {{"remove"}, 2, "remove needs an item number"},
      {{"retry", "x"}, 2, "retry needs an item number, not x"},
      {{"retry", "1", "--attempts", "0"}, 2, "--attempts needs a number from 1 to 32767, not 0"},
      {{"remove", "1", "--attempts", "2"}, 2, "unknown option --attempts"},
      {{"remove", "1", "TRANSITLIST\\INLIST"}, 1, "TRANSITLIST\\INLIST: no such list"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"faxgate-list"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = RunTools(site, args);
    EXPECT_EQ(r.status, c.status) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    // Compared after each case, so a command that both reports an error and rewrites the list is
    // caught at the case that did it.
    EXPECT_EQ(site.ReadFile(kOutPath), before) << c.error;
  }
  EXPECT_FALSE(site.Exists("KVS/TRANSITLIST/INLIST"));
}

}  // namespace queue
