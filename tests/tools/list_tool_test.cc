/*
 * Tests the tool that appends fax jobs to a transit list file and prints such a list as text or
 * JSON. The lower-level checks come first: JSON escapes, due times, field widths and the layout of
 * a single item. The later tests work on a real OUTLIST in a temporary site, which they write as
 * raw bytes, change through AppendItem or print through PrintList, and then compare byte by byte
 * or through the gateway's own readers. The numbers that recur are the file layout: a 246-byte
 * header followed by items of 2234 bytes each.
 */
#include "tools/list_tool.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lib/list_format.h"
#include "lib/transit_list.h"
#include "tests/support/temp_site.h"

namespace faxgate::tools {
namespace {

using faxgate::testing::TempSite;

constexpr const char kOutPath[] = "KVS/TRANSITLIST/OUTLIST";

// Cuts the field out by its full width and returns the text before the first NUL. A field without
// a NUL fails the test but still yields its whole width, so the caller's comparison shows what was
// stored.
std::string TextAt(const std::string& file, size_t offset, size_t width) {
  std::string field = file.substr(offset, width);
  size_t nul = field.find('\0');
  EXPECT_NE(nul, std::string::npos) << "field at " << offset << " not terminated";
  return field.substr(0, nul);
}

// Puts a little-endian number together from its lowest byte up. The bytes go through unsigned char
// first, or one above 0x7F would be sign-extended and spoil the higher bits.
long NumberAt(const std::string& file, size_t offset, size_t size) {
  unsigned long v = 0;
  for (size_t i = 0; i < size; ++i)
    v |= static_cast<unsigned long>(static_cast<unsigned char>(file[offset + i])) << (8 * i);
  // The narrowing cast brings the sign back: the bytes FF FF give 65535 in v and -1 here.
  if (size == 2) return static_cast<int16_t>(v);
  return static_cast<int32_t>(v);
}

// A list file of items numbered as given (bytes of the header marked, so a
// copy of it can be told from a fresh one).
std::string ListBytes(std::initializer_list<int> numbers) {
  // The bytes after the mark stay zero, so this header differs from the one MakeListHeader builds.
  std::string file(246, '\0');
  file.replace(0, 7, "MAILHDR");
  for (int n : numbers) {
    std::string item(2234, '\0');
    // The item number is a signed 16-bit value, low byte first: -2 is stored as FE FF. The fields
    // not set here stay zero, which makes the status 0 (sent) and each text empty.
    item[2] = static_cast<char>(n & 0xFF);
    item[3] = static_cast<char>(n >> 8);
    item.replace(8, 3, "EMS");
    item[17] = 'x';  // the file_list, so each item is recognisable
    // Adding 10 keeps the digit in range for a small negative number: 9 gives "x9", and -2 gives
    // (8 % 10), "x8".
    item[18] = static_cast<char>('0' + (n + 10) % 10);
    file += item;
  }
  return file;
}

// The least an item to add needs: a number to dial and a file to send.
AddRequest MinimalRequest() {
  // Whatever is not set keeps the default of AddRequest, so a test that changes one field sees the
  // effect of that field alone.
  AddRequest r;
  r.fax_number = "1";
  r.files = "F";
  return r;
}

std::string PrintToString(std::string_view list, bool json, int* rc, std::string* error,
                          std::string* warning) {
  // PrintList writes to a FILE, so a temporary one collects its output, to be read back as a
  // string.
  std::FILE* out = std::tmpfile();
  *rc = PrintList(list, json, out, error, warning);
  // The stream changes from writing to reading here, which C allows only after a reposition or a
  // flush; the rewind also starts the read at the first byte.
  std::rewind(out);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
  std::fclose(out);
  return text;
}

TEST(ListToolTest, JsonStringEscapes) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"plain text", "\"plain text\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\KVS", "\"C:\\\\KVS\""},
      {"a\nb\rc\td\be\ff", "\"a\\nb\\rc\\td\\be\\ff\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"J\xf6rg \xe9\xff\x80", "\"J\\u00f6rg \\u00e9\\u00ff\\u0080\""},
      {"a|b/c", "\"a|b/c\""},
  };
  for (const auto& t : cases) EXPECT_EQ(JsonString(t.in), t.out) << t.in;
}

// A plain number is an absolute time and "+N" means N minutes after now: +90 adds 5400 seconds to
// 1700000000. The result must fit a signed 32-bit time: +7500000 is 450000000 seconds, which leads
// to 2150000000, above the limit of 2147483647.
TEST(ListToolTest, ParseDue) {
  const std::time_t now = 1700000000;
  const struct {
    const char* text;
    int rc;
    int32_t due;
  } cases[] = {
      {"now", 0, 1700000000},
      {"+0", 0, 1700000000},
      {"+90", 0, 1700005400},
      {"0", 0, 0},
      {"1800000000", 0, 1800000000},
      {"2147483647", 0, 2147483647},
      {"2147483648", -1, 0},
      {"+7500000", -1, 0},  // beyond what a 32-bit time holds
      {"", -1, 0},
      {"+", -1, 0},
      {"-5", -1, 0},
      {"+-5", -1, 0},
      {"++5", -1, 0},
      {"soon", -1, 0},
      {"12x", -1, 0},
      {"NOW", -1, 0},
  };
  for (const auto& t : cases) {
    // The mark -7 is no result of any row, so it shows that a refused text leaves the output as it
    // was.
    int32_t due = -7;
    EXPECT_EQ(ParseDue(t.text, now, &due), t.rc) << t.text;
    EXPECT_EQ(due, t.rc == 0 ? t.due : -7) << t.text;
  }
}

TEST(ListToolTest, ChecksEveryValueAgainstItsFieldWidth) {
  // The member pointer lets one loop fill a different field of the request in each row; width is
  // the size of the field in the file, its NUL included.
  const struct {
    const char* option;
    std::string AddRequest::*member;
    size_t width;
  } fields[] = {
      {"--service", &AddRequest::service, 9},      {"--fax-number", &AddRequest::fax_number, 80},
      {"--recipient", &AddRequest::recipient, 65}, {"--sender", &AddRequest::sender, 74},
      {"--files", &AddRequest::files, 540},        {"--options", &AddRequest::options, 700},
  };
  for (const auto& f : fields) {
    AddRequest r;
    // The number and the file are set first, so that a row testing another field is not refused
    // for missing them.
    r.fax_number = "1";
    r.files = "A";
    std::string error;
    // One character less than the width is the longest value that leaves room for the NUL: 64
    // characters for the 65 bytes of the recipient.
    r.*f.member = std::string(f.width - 1, 'a');
    EXPECT_EQ(CheckAddRequest(r, &error), 0) << f.option << ": " << error;
    r.*f.member = std::string(f.width, 'a');
    EXPECT_EQ(CheckAddRequest(r, &error), -1) << f.option;
    EXPECT_EQ(error, std::string(f.option) + " value is " + std::to_string(f.width) +
                         " characters long; the field holds at most " +
                         std::to_string(f.width - 1));
  }
}

TEST(ListToolTest, ShowsAnItemReadably) {
  // The created time is printed in local time, so the zone is fixed to UTC; otherwise the expected
  // date would depend on the machine. tzset makes the C library take up the new value.
  setenv("TZ", "UTC0", 1);
  tzset();
  ListItem item;
  item.set_item_number(12);
  item.set_status(kStatusSubmitted);
  item.set_attempts_left(2);
  item.set_event_number(12);
  item.set_text(kServiceField, "FAX");
  item.set_text(kFaxNumberField, "+41 1 234");
  item.set_text(kRecipientField, "Hans Muster");
  item.set_text(kSenderField, "(Anna) ANNA@HQ");
  item.set_text(kFileListField, "OUT\\A.TXT,OUT\\B.PCX");
  item.set_text(kFaxOptionsField, "F1 R");
  item.set_text(kNoticeTextField, "first|second||fourth");
  item.set_created_time(1700000000);
  item.set_page_count(3);
  // Fields left unset, such as the message reference and the connect seconds, get no line here,
  // but a due time of 0 is still shown, without a date. Later notice lines are indented to the
  // value column, and the empty part between two bars keeps its line.
  EXPECT_EQ(FormatItemText(item),
            "item 12: submitted (12)\n"
            "  attempts left   2\n"
            "  event           12\n"
            "  service         FAX\n"
            "  fax number      +41 1 234\n"
            "  recipient       Hans Muster\n"
            "  sender          (Anna) ANNA@HQ\n"
            "  files           OUT\\A.TXT,OUT\\B.PCX\n"
            "  options         F1 R\n"
            "  created         2023-11-14 22:13:20 (1700000000)\n"
            "  due             0\n"
            "  notice          first\n"
            "                  second\n"
            "                  \n"
            "                  fourth\n"
            "  pages           3\n");

  const struct {
    int16_t status;
    const char* name;
  } statuses[] = {{0, "sent"},       {1, "rejected"}, {2, "pending"},
                  {12, "submitted"}, {3, "unknown"},  {-1, "unknown"}};
  for (const auto& s : statuses) {
    item.set_status(s.status);
    std::string title = FormatItemText(item);
    // Just the first line carries the status, so the rest of the text is cut off. The number stays
    // beside the name, which is what tells two unknown values such as 3 and -1 apart.
    title = title.substr(0, title.find('\n'));
    EXPECT_EQ(title, "item 12: " + std::string(s.name) + " (" + std::to_string(s.status) + ")");
  }
}

// A bar separates lines, so a bar at either end leaves an empty line there. A line end closes a
// line, so one at the very end adds nothing: in "three\n\n" the first closes "three" and the
// second closes one empty line. CR LF counts as a single break, and blanks around a bar are kept.
TEST(ListToolTest, NoticeLinesBreakAtBarsAndLineEnds) {
  const struct {
    const char* notice;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"Busy", {"Busy"}},
      {"Last attempt on X failed. | Reason: busy.", {"Last attempt on X failed. ", " Reason: busy."}},
      {"first|second||fourth", {"first", "second", "", "fourth"}},
      {"|lead", {"", "lead"}},
      {"trail|", {"trail", ""}},
      // An inbound notice of the CFAX pass ends in a line end: no empty line.
      {"Fax mail  2 pages received from ACME\n", {"Fax mail  2 pages received from ACME"}},
      {"one\r\ntwo\rthree\n\n", {"one", "two", "three", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(NoticeLines(c.notice), c.lines) << c.notice;
}

// INLIST items as the passes make them: no due time, the notice of the
// received fax, its later lines under its first.
TEST(ListToolTest, InboundItemsShowTheirNoticesLineByLine) {
  ListItem gamma;
  gamma.set_item_number(7);
  gamma.set_attempts_left(1);
  gamma.set_status(kStatusPending);
  gamma.set_text(kServiceField, "FAX");
  gamma.set_text(kFaxNumberField, "( )");
  gamma.set_text(kSenderField, "( )");
  gamma.set_text(kRecipientField, "ADMIN");
  gamma.set_text(kNoticeTextField,
                 "3 page fax received from 5551234|  This message contains only pages 1 thru 3");
  // The notice starts after 86 characters of number, status and addresses; its later lines are
  // pushed in by the same amount so that they stand under the first.
  const std::string column(86, ' ');
  EXPECT_EQ(FormatStatusLine(gamma),
            "   7  pending        1  -                 ADMIN                 ( )                   "
            "3 page fax received from 5551234\n" +
                column + "  This message contains only pages 1 thru 3");
  // A copy that differs in the notice alone, so the closing line end is what is being tested: it
  // must not add an empty line to the status line.
  ListItem cfax = gamma;
  cfax.set_text(kNoticeTextField, "Fax mail  2 pages received from ACME\n");
  EXPECT_EQ(FormatStatusLine(cfax),
            "   7  pending        1  -                 ADMIN                 ( )                   "
            "Fax mail  2 pages received from ACME");
  const std::string text = FormatItemText(cfax);
  const std::string last = "  notice          Fax mail  2 pages received from ACME\n";
  // Guards the subtraction below, which would wrap around on a shorter text and make substr throw.
  ASSERT_GE(text.size(), last.size());
  // The notice must be the very last line. An empty line made from the closing line end would
  // follow it and break the match.
  EXPECT_EQ(text.substr(text.size() - last.size()), last) << text;
  // The second line has the indent of 18 plus the two blanks that belong to the notice itself.
  EXPECT_NE(FormatItemText(gamma).find("  notice          3 page fax received from 5551234\n"
                                       "                    This message contains only pages 1 thru 3\n"),
            std::string::npos)
      << FormatItemText(gamma);
}

TEST(ListToolTest, ShowsAnItemAsJson) {
  ListItem item;
  item.set_item_number(-3);
  item.set_status(kStatusPending);
  item.set_attempts_left(3);
  item.set_text(kServiceField, "FAX");
  item.set_text(kRecipientField, "J\xf6rg \"Joe\"");
  item.set_text(kNoticeTextField, "a|b");
  item.set_text(kMessageRefField, "REF1");
  // 65535 is the largest value of an unsigned 16-bit field; read as signed it would print as -1.
  // The two times below are signed and cover a negative value and the 32-bit maximum.
  item.set_connect_seconds(65535);
  item.set_created_time(-1);
  item.set_due_time(2147483647);
  // Unlike the text form, JSON carries the empty and zero fields too, so a reader finds the same
  // keys in each item. The notice keeps its bar instead of being split into lines.
  EXPECT_EQ(FormatItemJson(item),
            "{\"item_number\": -3, \"status\": 2, \"status_name\": \"pending\", "
            "\"attempts_left\": 3, \"event_number\": 0, \"service\": \"FAX\", "
            "\"fax_number\": \"\", \"recipient\": \"J\\u00f6rg \\\"Joe\\\"\", \"sender\": \"\", "
            "\"file_list\": \"\", \"fax_options\": \"\", \"notice_text\": \"a|b\", "
            "\"message_ref\": \"REF1\", \"aux_address1\": \"\", \"aux_address2\": \"\", "
            "\"connect_seconds\": 65535, \"page_count\": 0, \"created_time\": -1, "
            "\"due_time\": 2147483647}");
}

TEST(ListToolTest, AppendCreatesAMissingListWithAHeader) {
  TempSite site;
  AddRequest r;
  r.fax_number = "+41 1 234";
  r.recipient = "Hans";
  r.files = "A.TXT,B.PCX";
  r.options = "F2";
  r.attempts = 4;
  r.due_time = 1700000600;
  int number = 0;
  std::string error;
  // The list is named the DOS way, with a backslash and relative to KVS; kOutPath is the same file
  // as the site sees it.
  ASSERT_EQ(AppendItem("TRANSITLIST\\OUTLIST", r, 1700000000, &number, &error), 0) << error;
  EXPECT_EQ(number, 1);
  const std::string file = site.ReadFile(kOutPath);
  ASSERT_EQ(file.size(), 246u + 2234);
  const ListHeader header = MakeListHeader();
  EXPECT_EQ(file.substr(0, 246), std::string(header.begin(), header.end()));
  // The header opens with a readable line and a 0x1A, the DOS end-of-file character, at which a
  // DOS text listing stops before the binary part.
  EXPECT_EQ(file.substr(0, 53), "\nThis is a binary file! Use ROSTERVU to display it.\n\x1A");

  // From here on the offsets count from the start of the first item, which follows the header
  // directly.
  const size_t i = 246;
  EXPECT_EQ(NumberAt(file, i + 0, 2), 0);
  EXPECT_EQ(NumberAt(file, i + 2, 2), 1);    // item_number
  EXPECT_EQ(NumberAt(file, i + 4, 2), 4);    // attempts_left
  EXPECT_EQ(NumberAt(file, i + 6, 2), 0);    // event_number
  EXPECT_EQ(TextAt(file, i + 8, 9), "FAX");  // service
  EXPECT_EQ(TextAt(file, i + 17, 540), "A.TXT,B.PCX");
  // The request names no sender, and the item then gets "( )" rather than an empty field.
  EXPECT_EQ(TextAt(file, i + 557, 74), "( )");  // sender
  EXPECT_EQ(TextAt(file, i + 631, 80), "");     // message_ref
  EXPECT_EQ(TextAt(file, i + 711, 80), "+41 1 234");
  EXPECT_EQ(TextAt(file, i + 791, 65), "Hans");
  EXPECT_EQ(TextAt(file, i + 856, 500), "");
  EXPECT_EQ(TextAt(file, i + 1516, 700), "F2");
  EXPECT_EQ(NumberAt(file, i + 2220, 2), 2);  // status pending
  EXPECT_EQ(NumberAt(file, i + 2222, 4), 1700000000);
  EXPECT_EQ(NumberAt(file, i + 2226, 4), 1700000600);
  // The new list is built in a .TMP file beside the old one; after a good run that name must be
  // gone.
  EXPECT_FALSE(site.Exists("KVS/TRANSITLIST/OUTLIST.TMP"));
}

// The gateway's own list readers take the appended items as they are meant.
TEST(ListToolTest, TheGatewayReadsTheAppendedItems) {
  TempSite site;
  AddRequest r;
  r.fax_number = "0041";
  r.files = "A.TXT";
  r.due_time = 1700000300;
  int number = 0;
  std::string error;
  ASSERT_EQ(AppendItem(kOutList, r, 1700000000, &number, &error), 0) << error;
  // The same request is used again with a recipient added, so the two items differ in recipient,
  // number and created time.
  r.recipient = "Second";
  ASSERT_EQ(AppendItem(kOutList, r, 1700000001, &number, &error), 0) << error;
  EXPECT_EQ(number, 2);
  EXPECT_EQ(NextItemNumber(kOutList), 3);

  // Reads the list the way the gateway does: ReadList moves on by one item per call and returns -1
  // after the last.
  dos::StreamPtr list = OpenList(kOutList);
  ASSERT_NE(list, nullptr);
  ListItem item;
  ASSERT_EQ(ReadList(*list, &item), 0);
  EXPECT_EQ(item.item_number(), 1);
  EXPECT_EQ(item.status(), kStatusPending);
  EXPECT_EQ(item.attempts_left(), 3);
  EXPECT_EQ(item.service(), "FAX");
  EXPECT_EQ(item.sender(), "( )");
  EXPECT_EQ(item.fax_number(), "0041");
  EXPECT_EQ(item.file_list(), "A.TXT");
  // The first request had no recipient. An empty text here also shows that nothing of the second
  // item has slipped into the first.
  EXPECT_EQ(item.recipient(), "");
  EXPECT_EQ(item.created_time(), 1700000000);
  EXPECT_EQ(item.due_time(), 1700000300);
  ASSERT_EQ(ReadList(*list, &item), 0);
  EXPECT_EQ(item.item_number(), 2);
  EXPECT_EQ(item.recipient(), "Second");
  EXPECT_EQ(ReadList(*list, &item), -1);
}

// The new number is that of the last item plus one, whatever stands before it: after 5, 9, 7 comes
// 8, though 9 is higher, and after -2 comes -1. A list without items starts at 1.
TEST(ListToolTest, AppendKeepsTheListAndNumbersAfterTheLastItem) {
  const struct {
    std::string before;
    int number;
  } cases[] = {
      {ListBytes({5, 9, 7}), 8},  // the last item's number, not the highest
      {ListBytes({}), 1},
      {ListBytes({-2}), -1},
      {"", 1},  // an empty file is a list without header
  };
  for (const auto& t : cases) {
    TempSite site;
    site.WriteFile(kOutPath, t.before);
    AddRequest r = MinimalRequest();
    int number = 0;
    std::string error;
    // The name is in lower case on purpose: it must still find the upper-case file on a host whose
    // file names are case-sensitive.
    ASSERT_EQ(AppendItem("transitlist\\outlist", r, 1700000000, &number, &error), 0) << error;
    EXPECT_EQ(number, t.number);
    const std::string after = site.ReadFile(kOutPath);
    // An empty file gains a header, so its new item starts at 246. Otherwise the old bytes stay in
    // front: three items make 246 + 3 * 2234 = 6948 bytes, and the file grows to 9182.
    const size_t kept = t.before.empty() ? 246 : t.before.size();
    ASSERT_EQ(after.size(), kept + 2234);
    if (t.before.empty()) {
      const ListHeader header = MakeListHeader();
      EXPECT_EQ(after.substr(0, 246), std::string(header.begin(), header.end()));
    } else {
      // The marked header of ListBytes must survive, which shows that the old header is copied and
      // not made anew.
      EXPECT_EQ(after.substr(0, kept), t.before);
    }
    EXPECT_EQ(NumberAt(after, kept + 2, 2), t.number);
  }
}

// An item added after a fragment would not start on an item boundary and readers would take it
// apart wrongly, so a list of uneven length is refused. The second case holds one whole item and
// 1000 bytes of the next.
TEST(ListToolTest, AppendRefusesAndKeepsTheList) {
  const struct {
    const char* name;
    std::string before;
    bool too_long;
    const char* error;
  } cases[] = {
      {"short header", std::string(100, 'h'), false,
       "TRANSITLIST\\OUTLIST: bad header: the file is shorter than a list header (100 bytes)"},
      {"truncated item", ListBytes({1, 2}).substr(0, 246 + 2234 + 1000), false,
       "TRANSITLIST\\OUTLIST: ends in a truncated item; not changed"},
      {"recipient too long", ListBytes({1}), true,
       "--recipient value is 65 characters long; the field holds at most 64"},
  };
  for (const auto& t : cases) {
    TempSite site;
    site.WriteFile(kOutPath, t.before);
    AddRequest r = MinimalRequest();
    if (t.too_long) r.recipient = std::string(65, 'r');
    int number = 0;
    std::string error;
    EXPECT_EQ(AppendItem("TRANSITLIST\\OUTLIST", r, 1700000000, &number, &error), -1) << t.name;
    EXPECT_EQ(error, t.error) << t.name;
    // A refusal must leave the list the same to the last byte, and no temporary file beside it.
    EXPECT_EQ(site.ReadFile(kOutPath), t.before) << t.name;
    EXPECT_FALSE(site.Exists("KVS/TRANSITLIST/OUTLIST.TMP")) << t.name;
  }
}

TEST(ListToolTest, AppendThatCannotWriteTheCopyKeepsTheList) {
  TempSite site;
  const std::string before = ListBytes({3});
  site.WriteFile(kOutPath, before);
  // A directory under the temporary name makes creating the file fail, even for root, whom a
  // read-only file would not stop.
  site.MakeDir("KVS/TRANSITLIST/OUTLIST.TMP");
  AddRequest r = MinimalRequest();
  int number = 0;
  std::string error;
  EXPECT_EQ(AppendItem("TRANSITLIST\\OUTLIST", r, 1700000000, &number, &error), -1);
  // The comparison ends before the system's own reason, whose wording differs between platforms.
  EXPECT_EQ(error.rfind("TRANSITLIST\\OUTLIST.TMP: cannot create: ", 0), 0u) << error;
  EXPECT_EQ(site.ReadFile(kOutPath), before);
}

TEST(ListToolTest, PrintShowsEveryItem) {
  TempSite site;
  site.WriteFile(kOutPath, ListBytes({5, 9, 7}));
  int rc;
  std::string error, warning;
  std::string text = PrintToString("TRANSITLIST\\OUTLIST", false, &rc, &error, &warning);
  ASSERT_EQ(rc, 0) << error;
  EXPECT_EQ(warning, "");
  size_t a = text.find("item 5: sent (0)\n"), b = text.find("item 9: sent (0)\n"),
         c = text.find("item 7: sent (0)\n");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  ASSERT_NE(c, std::string::npos) << text;
  // Items come in the order of the file, not sorted by number: 5, 9, 7.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  // The first files line after the title of item 9 must be the one with x9, so each file list
  // stands under its own item.
  EXPECT_EQ(text.find("  files           x9\n", a), text.find("  files ", b)) << text;
  EXPECT_EQ(text.substr(text.size() - 9), "\n3 items\n");

  std::string json = PrintToString("TRANSITLIST\\OUTLIST", true, &rc, &error, &warning);
  ASSERT_EQ(rc, 0) << error;
  EXPECT_EQ(json.substr(0, 22), "[\n  {\"item_number\": 5,");
  EXPECT_NE(json.find("},\n  {\"item_number\": 9,"), std::string::npos) << json;
  EXPECT_NE(json.find("},\n  {\"item_number\": 7,"), std::string::npos) << json;
  // The last item has no comma after it, which JSON would not accept.
  EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n");
}

// Printing is more lenient than appending: a fragment after the last whole item is skipped with a
// warning and the result is still 0. A header of 245 bytes, one short, is an error, while a file
// of no bytes counts as an empty list.
TEST(ListToolTest, PrintOfEmptyTruncatedAndBadLists) {
  const struct {
    const char* name;
    std::string bytes;
    bool missing;
    int rc;
    const char* json_start;  // of the output
    const char* error;
    const char* warning;
  } cases[] = {
      {"empty file", "", false, 0, "[]\n", "", ""},
      {"header only", ListBytes({}), false, 0, "[]\n", "", ""},
      {"truncated item", ListBytes({4}) + std::string(10, 'z'), false, 0,
       "[\n  {\"item_number\": 4, ", "",
       "TRANSITLIST\\OUTLIST: the last 10 bytes are a truncated item and were skipped"},
      {"bad header", std::string(245, 'h'), false, -1, "",
       "TRANSITLIST\\OUTLIST: bad header: the file is shorter than a list header (245 bytes)", ""},
      {"missing", "", true, -1, "", "TRANSITLIST\\OUTLIST: no such list", ""},
  };
  for (const auto& t : cases) {
    TempSite site;
    if (t.missing) {
      // The directory exists and the list does not, so the error is about the list itself.
      site.MakeDir("KVS/TRANSITLIST");
    } else {
      site.WriteFile(kOutPath, t.bytes);
    }
    int rc;
    std::string error, warning;
    std::string json = PrintToString("TRANSITLIST\\OUTLIST", true, &rc, &error, &warning);
    EXPECT_EQ(rc, t.rc) << t.name;
    EXPECT_EQ(json.substr(0, std::strlen(t.json_start)), t.json_start) << t.name;
    if (rc == 0) {
      // Searches behind the expected start, so an item made out of the 10 stray bytes would be
      // found.
      EXPECT_EQ(json.find("{\"item_number\"", std::strlen(t.json_start)), std::string::npos)
          << "more items: " << json;
    } else {
      // On failure nothing may reach the output, not even the opening bracket.
      EXPECT_EQ(json, "") << t.name;
      EXPECT_EQ(error, t.error) << t.name;
    }
    EXPECT_EQ(warning, t.warning) << t.name;
    if (t.missing) {
      // Opening a list for printing must not create it, as appending does.
      EXPECT_FALSE(site.Exists(kOutPath)) << "print created the list";
    }
  }
}

}  // namespace
}  // namespace faxgate::tools
