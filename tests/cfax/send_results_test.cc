// What a send result and a job error make of an item.
#include "cfax/send_results.h"

#include <gtest/gtest.h>

#include "tests/cfax/cfax_site.h"

namespace {

using faxgate::ListItem;
using faxgate::cfax::PassContext;
using faxgate::testing::CfaxSite;
using faxgate::testing::MakeItem;
using faxgate::testing::OutItem;

// Differs from kDue so that a due time moved to the start of the pass can be told from one left
// alone.
constexpr int32_t kPassStart = 1700000000;
constexpr int32_t kDue = 1600000000;

// The date text is fixed and not worked out from pass_start. Its four trailing blanks are part of
// it, which is why the expected notices have a gap before "failed" and before the full stop.
PassContext Pass() {
  PassContext pass;
  pass.pass_start = kPassStart;
  pass.date_text = "5 March 1996    14:07    ";
  return pass;
}

// One row is a send result with the attempts left before it, then what the item must hold
// afterwards. A null notice or console means that text is not checked in that row.
struct SendCase {
  int result;
  int16_t attempts_before;
  int16_t status;
  int16_t attempts;
  int32_t due;
  const char* notice;
  const char* console;
};

TEST(SendResultsTest, EachResultSetsTheItemAndItsTexts) {
  // Shared by both busy rows, as the console text is the same whether or not attempts remain.
  const char* busy_console =
      "Error in fax from (Anna Berg) ANNA@HQ to Hans Muster at 01 234 56 78.\n"
      "   Reason: Telephone line busy.\n";
  // Results 1, 6 and 7 use up one attempt and set the due time to the pass start: 3 attempts
  // become 2 with status 2, while 1 becomes 0 with status 1. Results 9, 10, 256, 33 and -1 give
  // status 1 and no attempts at once, even with 5 left, and keep the due time. Result 0 also
  // clears the attempts and keeps the due time, but gives status 0.
  const SendCase cases[] = {
      {0, 3, 0, 0, kDue,
       "Confirmed to Hans Muster at 01 234 56 78 on 5 March 1996    14:07    . |  4 pages sent in "
       "12 seconds.",
       "Confirmed from (Anna Berg) ANNA@HQ to Hans Muster at 01 234 56 78.\n   4 pages sent in 12 "
       "seconds.\n"},
      {1, 3, 2, 2, kPassStart,
       "Last attempt on 5 March 1996    14:07     failed. | Reason: No answer from receiving fax "
       "machine.",
       "Error in fax from (Anna Berg) ANNA@HQ to Hans Muster at 01 234 56 78.\n"
       "   Reason: No answer from receiving fax machine.\n"},
      {6, 3, 2, 2, kPassStart,
       "Last attempt on 5 March 1996    14:07     failed. | Reason: Telephone line busy.",
       busy_console},
      {6, 1, 1, 0, kPassStart,
       "Last attempt on 5 March 1996    14:07     failed. | Reason: Telephone line busy.",
       busy_console},
      {7, 2, 2, 1, kPassStart,
       "Last attempt on 5 March 1996    14:07     failed. | Reason: No dial tone detected -- "
       "notify "
       "administrator.",
       nullptr},
      {7, 1, 1, 0, kPassStart, nullptr, nullptr},
      {9, 5, 1, 0, kDue,
       "Last attempt on 5 March 1996    14:07     failed. | Reason: Invalid filename.", nullptr},
      {10, 3, 1, 0, kDue, "Your message was aborted on 5 March 1996    14:07    .",
       "Fax from (Anna Berg) ANNA@HQ to Hans Muster aborted.\n"},
      {256, 3, 1, 0, kDue, "Your message was aborted on 5 March 1996    14:07    .", nullptr},
      {33, 3, 1, 0, kDue, "Unrecognized error 33 sending fax -- notify administrator.",
       "Unrecognized error 33 in fax from (Anna Berg) ANNA@HQ to Hans Muster."},
      {-1, 3, 1, 0, kDue, "Unrecognized error -1 sending fax -- notify administrator.", nullptr},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "result " << c.result << ", attempts " << c.attempts_before);
    // A site for each case, so that the trace log read below belongs to this send.
    CfaxSite site;
    OutItem o;
    o.attempts = c.attempts_before;
    o.due = kDue;
    ListItem item = MakeItem(o);
    // Copied before the call, which changes the item in place.
    const ListItem before = item;
    std::string console;
    // The 4 is the page count and the 12 the seconds, as they appear in the text of result 0.
    faxgate::cfax::RecordSendResult(Pass(), &item, c.result, 4, 12, &console);
    EXPECT_EQ(item.status(), c.status);
    EXPECT_EQ(item.attempts_left(), c.attempts);
    EXPECT_EQ(item.due_time(), c.due);
    if (c.notice) {
      EXPECT_EQ(item.notice_text(), c.notice);
    }
    if (c.console) {
      EXPECT_EQ(console, c.console);
    }
    // Nothing else of the item changes.
    ListItem masked = item;
    // The status, attempts and due time are put back from the copy, but the notice is emptied, so
    // the comparison holds only while MakeItem leaves the notice empty.
    masked.set_status(before.status());
    masked.set_attempts_left(before.attempts_left());
    masked.set_due_time(before.due_time());
    masked.set_text(faxgate::kNoticeTextField, "");
    EXPECT_TRUE(masked.bytes == before.bytes);
    // Every send is in the trace log, its notice in two lines.
    std::string log = site.site().ReadFile("KVS/LOG/TRACE.LOG");
    // Without a '|' find gives npos, and substr then takes the whole notice, as for the aborted
    // and unrecognized results.
    std::string first_part = item.notice_text().substr(0, item.notice_text().find('|'));
    EXPECT_NE(log.find(first_part), std::string::npos) << log;
    EXPECT_EQ(log.find('|'), std::string::npos) << log;
  }
}

TEST(SendResultsTest, SecondsArePrintedAsASixteenBitNumber) {
  CfaxSite site;
  ListItem item = MakeItem(OutItem{});
  std::string console;
  // 65536 + 20 is 65556, whose low sixteen bits are 20. The count of 1 also shows that "pages" has
  // no singular form.
  faxgate::cfax::RecordSendResult(Pass(), &item, 0, 1, 65536 + 20, &console);
  EXPECT_NE(item.notice_text().find("1 pages sent in 20 seconds."), std::string::npos);
}

// These codes are numbered apart from the send results: 6 is an abort here but a busy line there.
// Codes without a text of their own, such as 50 and -1, are printed as numbers.
TEST(SendResultsTest, JobErrorsRejectTheItemWithoutATraceEntry) {
  const struct {
    int error;
    const char* notice;
    const char* console;
  } cases[] = {
      {1, "Missing font files to convert DOCS\\LETTER.WSP",
       "Missing font files to convert DOCS\\LETTER.WSP.\n"},
      {4, "Incorrect file format converting DOCS\\LETTER.WSP",
       "Incorrect file format converting DOCS\\LETTER.WSP.\n"},
      {6, "Your message was aborted on 5 March 1996    14:07    .",
       "Fax from (Anna Berg) ANNA@HQ to Hans Muster aborted.\n"},
      {256, "Your message was aborted on 5 March 1996    14:07    .",
       "Fax from (Anna Berg) ANNA@HQ to Hans Muster aborted.\n"},
      {50, "Unrecognized file conversion error 50 processing DOCS\\LETTER.WSP",
       "Unrecognized file conversion error 50 processing DOCS\\LETTER.WSP.\n"},
      {-1, "Unrecognized file conversion error -1 processing DOCS\\LETTER.WSP",
       "Unrecognized file conversion error -1 processing DOCS\\LETTER.WSP.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    CfaxSite site;
    OutItem o;
    // More than one attempt is left, so the 0 expected below shows that a job error is final and
    // not retried.
    o.attempts = 4;
    o.due = kDue;
    ListItem item = MakeItem(o);
    std::string console;
    faxgate::cfax::RecordJobError(Pass(), &item, c.error, "DOCS\\LETTER.WSP", &console);
    EXPECT_EQ(item.status(), faxgate::kStatusRejected);
    EXPECT_EQ(item.attempts_left(), 0);
    EXPECT_EQ(item.due_time(), kDue);
    EXPECT_EQ(item.notice_text(), c.notice);
    // For conversion errors the console line is the notice with a full stop and a line end; an
    // abort has a different text, naming sender and recipient.
    EXPECT_EQ(console, c.console);
    // RecordSendResult would have made this file, so its absence shows that job errors stay out of
    // the trace.
    EXPECT_FALSE(site.site().Exists("KVS/LOG/TRACE.LOG"));
  }
}

}  // namespace
