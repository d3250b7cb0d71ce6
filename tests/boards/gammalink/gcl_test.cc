// The GCL interpreter: the job script the gateway writes queues its job
// with every setting; anything wrong is a board status, exit 254 or 255 and
// the "Current status:" line, and nothing is queued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/gammalink/board_codes.h"
#include "boards/gammalink/gcl.h"
#include "dos/clock.h"
#include "tests/boards/gammalink/board_site.h"

namespace faxgate::testing {
namespace {

using namespace boards::gamma;
using Lines = std::vector<std::string>;

// Feeds job scripts to the GCL interpreter and checks its outcome, the stored queue records and
// the status log. The fixture lays out two faxes and a page list; a test builds the gateway's
// script, changes a line or adds a patch script, and Run writes it to disk and has it interpreted.
// Text joins the lines with the CR LF endings of a DOS file, the last line included. The error
// cases replace script lines by index, so the line order in GatewayScript matters to them.
std::string Text(const Lines& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// The script as the gateway writes it; with_patch adds the RUN block.
Lines GatewayScript(bool with_patch, const std::string& list = "C:\\KVS\\OUTGOING\\WP000001.LST") {
  // Index 0 is PRIORITY, 4 is XLIST, 8 is the DOS line and 12 the first ENDIF. A line added here
  // shifts the indexes in the error cases.
  Lines s = {"PRIORITY 3640", "STARTTIME 1:00:00 1/1/80", "CSID +41 1 234 56 78", "HEADER 1 Jane Roe",
             "XLIST 1 " + list, "USERID PALLEX", "NOTIFY 17", "RETRY 3", "  DOS DEL ERRCODE.LOG",
             "  LOG 1 ERRCODE.LOG", "  IF INQERROR", "    EXIT 254", "  ENDIF"};
  // Used after RUN and again after DIAL. It leaves with 255 where the earlier block leaves with
  // 254, so the exit status tells how far the script got.
  const Lines check = {"  IF INQERROR", "    INQERROR", "     EXIT 255", "  ENDIF"};
  // The patch runs after the settings, so it can override them, and before DIAL. It moves DIAL
  // from index 13 to 18, so cases with a patch replace no line.
  if (with_patch) {
    s.push_back("RUN PATCH.GCL");
    s.insert(s.end(), check.begin(), check.end());
  }
  s.push_back("DIAL 0,012345678");
  s.insert(s.end(), check.begin(), check.end());
  s.push_back("EXIT");
  return s;
}

class GclTest : public ::testing::Test {
 protected:
  void SetUp() override {
    b_.WriteTiff("KVS/OUTGOING/F001P001.TIF", {MarkedPage(1)});
    b_.WriteTiff("KVS/OUTGOING/F001P002.TIF", {MarkedPage(2)});
    // Plain text under a TIFF name: a listed page may be either kind, and DIAL has to accept both.
    b_.Write("KVS/OUTGOING/F002P001.TIF", "A plain text page.\r\n");
    // The names are padded with blanks up to the line end, which have to be cut off before the
    // files are looked up. The text page comes first, ahead of fax F001.
    b_.Write("KVS/OUTGOING/WP000001.LST", "C:\\KVS\\OUTGOING\\F002P001.TIF              \r\n"
                                          "C:\\KVS\\OUTGOING\\F001P001.TIF              \r\n");
  }
  // Without a patch argument an older PATCH.GCL stays on disk, so a test that needs it gone
  // removes it itself.
  GclOutcome Run(const Lines& script, const Lines* patch = nullptr) {
    b_.Write("KVS/SUBMIT.CMD", Text(script));
    if (patch) b_.Write("KVS/PATCH.GCL", Text(*patch));
    return RunGclScript("SUBMIT.CMD");
  }
  BoardSite b_;
};

TEST_F(GclTest, GatewayScriptQueuesItsJobInPending) {
  GclOutcome out = Run(GatewayScript(false));
  EXPECT_EQ(out.exit_status, 0);
  EXPECT_EQ(out.jobs_queued, 1);
  std::vector<QueueRecord> records = b_.Records();
  ASSERT_EQ(records.size(), 1u);
  const QueueRecord& r = records[0];
  EXPECT_EQ(r.queue_number(), 1);
  EXPECT_EQ(r.user(), "PALLEX");
  EXPECT_EQ(r.notify_number(), 17);
  EXPECT_EQ(r.retry_count(), 3);
  // The job keeps the path of the list, not the pages named in it.
  EXPECT_EQ(r.job_file(), "C:\\KVS\\OUTGOING\\WP000001.LST");
  EXPECT_EQ(r.attempts_made(), 0);
  EXPECT_EQ(r.result_code(), 0);
  EXPECT_EQ(Priority(r), 3640);
  // Month, day, minutes and seconds keep their defaults, which have to match 1/1 and 1:00:00. The
  // two-digit year 80 means 1980.
  dos::LocalTime start;
  start.year = 1980;
  start.hour = 1;
  EXPECT_EQ(StartTime(r), dos::FromLocalTime(start));
  EXPECT_EQ(DialString(r), "0,012345678");
  EXPECT_EQ(LocalCsid(r), "+41 1 234 56 78");
  EXPECT_EQ(HeaderText(r), "Jane Roe");
  EXPECT_EQ(HeaderNumber(r), 1);
  EXPECT_EQ(PagesKind(r), kPagesFromList);
  // The fields the gateway reads sit where it reads them.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r.bytes[16]), 7), std::string("PALLEX\0", 7));
  // 17 and 3 both fit in one byte, so comparing a single byte at each offset is enough.
  EXPECT_EQ(r.bytes[66], 17);
  EXPECT_EQ(r.bytes[74], 3);
  EXPECT_EQ(b_.Read("KVS/ERRCODE.LOG").find("Current status: 0\r\n") != std::string::npos, true);
}

TEST_F(GclTest, PatchFileChangesTheJobAndExitThereEndsOnlyThePatch) {
  // Covers a comment line, a command in lower case and an early EXIT. PRIORITY 1 comes after EXIT
  // and must have no effect, while the calling script still goes on to DIAL.
  Lines patch = {"; the site's own settings", "PRIORITY 9", "csid 999", "EXIT", "PRIORITY 1"};
  GclOutcome out = Run(GatewayScript(true), &patch);
  EXPECT_EQ(out.exit_status, 0);
  std::vector<QueueRecord> records = b_.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Priority(records[0]), 9);
  EXPECT_EQ(LocalCsid(records[0]), "999");
}

// One fault per case: either a replaced script line or a patch, never both.
struct ErrorCase {
  const char* name;
  int replace_line;  // index into the gateway script, -1 for none
  std::string replacement;
  Lines patch;       // empty: no PATCH.GCL
  int exit_status;
  int board_status;
};

TEST_F(GclTest, ErrorsGiveBoardStatusExitStatusAndLogLineAndQueueNothing) {
  const ErrorCase cases[] = {
      {"unknown command before LOG", 0, "PRIORTY 3640", {}, 254, kGclUnknownCommand},
      {"bad number before LOG", 6, "NOTIFY seventeen", {}, 254, kGclBadValue},
      {"missing page list", 4, "XLIST 1 C:\\KVS\\OUTGOING\\WP000009.LST", {}, 254, kGclFileNotFound},
      {"list format other than 1", 4, "XLIST 2 C:\\KVS\\OUTGOING\\WP000001.LST", {}, 254, kGclBadValue},
      {"bad start time", 1, "STARTTIME 25:00:00 1/1/80", {}, 254, kGclBadValue},
      {"unknown line in PATCH.GCL", -1, "", {"HELLO WORLD"}, 255, kGclUnknownCommand},
      {"IF without ENDIF in PATCH.GCL", -1, "", {"IF INQERROR"}, 255, kGclBadNesting},
      {"unknown DOS command", 8, "  DOS FORMAT C:", {}, 254, kGclUnknownCommand},
      {"empty dial string", 13, "DIAL", {}, 255, kGclBadDialString},
      {"letters in dial string", 13, "DIAL 555;RM -RF", {}, 255, kGclBadDialString},
      {"unknown line in place of EXIT", 18, "BOGUS", {}, 255, kGclUnknownCommand},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Creates the file first so that the removal below has something to remove. Cases without a
    // patch then start with none on disk, whatever the case before left there.
    b_.Write("KVS/PATCH.GCL", "");
    Lines script = GatewayScript(!c.patch.empty());
    if (c.patch.empty()) std::remove(b_.site().Host("KVS/PATCH.GCL").c_str());
    if (c.replace_line >= 0) script[static_cast<size_t>(c.replace_line)] = c.replacement;
    GclOutcome out = Run(script, c.patch.empty() ? nullptr : &c.patch);
    EXPECT_EQ(out.exit_status, c.exit_status);
    EXPECT_EQ(out.board_status, c.board_status);
    // Holds even for the last case, where DIAL at index 13 has already passed when BOGUS is met at
    // 18: a job counts as queued only when the whole script ends well.
    EXPECT_EQ(out.jobs_queued, 0);
    EXPECT_TRUE(b_.Records().empty());
    const std::string log = b_.Read("KVS/ERRCODE.LOG");
    const std::string key = "Current status: " + std::to_string(c.board_status) + "\r\n";
    EXPECT_NE(log.find(key), std::string::npos) << log;
    // First and last match are the same place, so there is exactly one status line. That includes
    // the case whose DEL line is replaced, where the log of the case before is still on disk.
    EXPECT_EQ(log.find("Current status:"), log.rfind("Current status:")) << log;
  }
}

TEST_F(GclTest, CommandLineOfTheProgram) {
  b_.Write("KVS/SUBMIT.CMD", Text(GatewayScript(false)));
  auto run = [](std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    return GclMain(argv);
  };
  // A caller that keeps our output on its console passes its redirection on.
  EXPECT_EQ(run({"SUBMIT.CMD", ">", "GCLTALK.LOG"}), 0);
  EXPECT_EQ(run({"SUBMIT.CMD"}), 0);
  // One record for each of the two good runs. The redirection words were dropped, not taken as
  // extra arguments.
  EXPECT_EQ(b_.Records().size(), 2u);
  EXPECT_EQ(run({}), 255);
  EXPECT_EQ(run({"SUBMIT.CMD", "EXTRA"}), 255);
  EXPECT_EQ(run({"MISSING.CMD"}), 255);
  // No script, an extra word and a missing script file all end with 255 and leave the queue as it
  // was.
  EXPECT_EQ(b_.Records().size(), 2u);
}

TEST_F(GclTest, DialChecksEveryPageOfTheList) {
  // A page 1 stands for its fax: its page 2 must be readable too.
  b_.Write("KVS/OUTGOING/F001P002.TIF", std::string("II*\0\x08\0\0\0garbage", 15));
  GclOutcome out = Run(GatewayScript(false));
  // The list names just page 1 of F001, yet its damaged page 2 makes DIAL fail, and the check
  // block after DIAL turns that into 255.
  EXPECT_EQ(out.exit_status, 255);
  EXPECT_EQ(out.board_status, kGclFileUnreadable);

  std::remove(b_.site().Host("KVS/OUTGOING/F002P001.TIF").c_str());
  out = Run(GatewayScript(false));
  // F002P001 is first in the list, so its absence is reported ahead of the page of F001 that is
  // still damaged.
  EXPECT_EQ(out.board_status, kGclFileNotFound);
  EXPECT_TRUE(b_.Records().empty());
}

}  // namespace
}  // namespace faxgate::testing
