// Damaged input for every reader, on whole sites of each board made by
// faxgate-site with the real board substitutes (on the rules line): setup
// files, transit lists, the board's queue store, receive logs, NEXTFILE,
// page lists, CFAX pages, images and text given to the converters, list
// items with control characters, overlong fields and paths that climb.
// Each case ends with its own error or behaviour, and afterwards the
// user's documents, the received faxes and the list's items are all still
// there, byte for byte where nothing had to change them.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "boards/pages/fax_page.h"
#include "boards/pages/page_files.h"
#include "gammalink/queue_record_format.h"
#include "lib/list_format.h"
#include "tests/support/pass_site.h"
#include "tools/list_tool.h"

namespace faxgate::testing {
namespace {

namespace fs = std::filesystem;

enum class Board { kCfax, kGamma };

const char* BoardName(Board b) { return b == Board::kCfax ? "cfax" : "gammalink"; }
std::string PassOf(Board b) { return b == Board::kCfax ? "mailhub-cfax" : "mailhub-gammalink"; }

// A site of the board, as faxgate-site makes it, with a line that answers
// every call without a session, and a document to send.
class BadSite : public PassSite {
 public:
  explicit BadSite(Board board) : board_(board) {
    RunResult made = RunShellCommand(
        site_, ShellQuote(std::string(FAXGATE_BIN_DIR) + "/faxgate-site") + " " + ShellQuote(site_.root()) +
                   " --board " + BoardName(board) + " </dev/null");
    EXPECT_EQ(made.status, 0) << made.out << made.err;
    Write("BOARD.CFG", "[line]\nline = rules\n5550002 = busy\n");
    Write("KVS/DOCS/A.TXT", "A letter.\r\n");
  }

  Board board() const { return board_; }

  // A pending fax item to 555 0100 with these attachments.
  static ListItem Fax(int16_t number, const std::string& files, const std::string& fax_number = "555 0100") {
    tools::AddRequest r;
    r.fax_number = fax_number;
    r.recipient = "Jane Roe";
    r.sender = "JSMITH (John Smith)";
    r.files = files;
    r.options = "P0";
    r.attempts = 1;
    r.due_time = 0;
    return tools::MakeOutboundItem(r, number, std::time(nullptr));
  }

  // A received fax waiting with the board, from a text page.
  void Receive(const std::string& csid) {
    Write("KVS/DOCS/IN.TXT", "A fax coming in.\r\n");
    RunResult r = RunIn(std::string(BoardName(board_)) + "-board", {"receive", "--csid", csid, "DOCS/IN.TXT"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }

  // Every file under the folders, by path relative to the drive root.
  std::map<std::string, std::string> Files(std::initializer_list<const char*> folders) const {
    std::map<std::string, std::string> files;
    for (const char* folder : folders) {
      if (!fs::is_directory(site_.Host(folder))) continue;
      for (const auto& e : fs::recursive_directory_iterator(site_.Host(folder))) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), site_.root()).string();
        files[rel] = site_.ReadFile(rel);
      }
    }
    return files;
  }

 private:
  Board board_;
};

struct BadCase {
  const char* name;
  std::vector<Board> boards;
  std::function<void(BadSite&)> damage;
  // The program (a build program, or a site path such as GAMMA/GCL.EXE)
  // and its arguments; empty: the board's pass.
  std::vector<std::string> run;
  int status;
  const char* says;  // a text in the program's output, or nullptr
  // What must hold afterwards, beyond the documents being kept.
  std::function<void(BadSite&, const RunResult&)> then;
};

const std::vector<Board> kBoth = {Board::kCfax, Board::kGamma};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The item's notice after a pass, and that the list still holds n items.
std::string NoticeOf(BadSite& s, size_t index, size_t n) {
  std::vector<ListItem> items = s.OutList();
  EXPECT_EQ(items.size(), n);
  return index < items.size() ? items[index].notice_text() : "";
}

void ExpectStatus(BadSite& s, size_t index, int16_t status) {
  std::vector<ListItem> items = s.OutList();
  ASSERT_LT(index, items.size());
  EXPECT_EQ(items[index].status(), status) << items[index].notice_text();
}

// Writes the items as OUTLIST, with a copy beside it to compare with.
void WriteKeptList(BadSite& s, const std::vector<ListItem>& items) {
  s.WriteOutList(items);
  s.Write("KVS/TRANSITLIST/OUTLIST.KEPT", s.Read("KVS/TRANSITLIST/OUTLIST"));
}

// The list holds the kept copy's items, those fields byte for byte as they
// were; returns the items.
std::vector<ListItem> ExpectFieldsKept(BadSite& s, std::initializer_list<TextField> fields, const RunResult& r) {
  const std::vector<ListItem> before = ParseList(s.Read("KVS/TRANSITLIST/OUTLIST.KEPT"));
  std::vector<ListItem> after = s.OutList();
  EXPECT_EQ(after.size(), before.size()) << r.out;
  for (size_t k = 0; k < after.size() && k < before.size(); ++k) {
    for (TextField f : fields) {
      EXPECT_TRUE(std::equal(after[k].bytes.begin() + f.offset, after[k].bytes.begin() + f.offset + f.width,
                             before[k].bytes.begin() + f.offset))
          << "item " << k << " field at " << f.offset;
    }
  }
  return after;
}

// The list is as the damage left it (kept aside as OUTLIST.KEPT).
std::function<void(BadSite&, const RunResult&)> ListUntouched() {
  return [](BadSite& s, const RunResult& r) {
    EXPECT_EQ(s.Read("KVS/TRANSITLIST/OUTLIST"), s.Read("KVS/TRANSITLIST/OUTLIST.KEPT")) << r.out;
  };
}

// An attachment the converter must refuse: the item is rejected with a
// notice saying so (CFAX: naming the attachment; GammaLink: the board's
// conversion error, or its refusal of the job), the attachment stays as
// it was, and the next item is worked on as ever.
BadCase Attachment(const char* name, const char* file, std::string bytes, const char* cfax_notice = nullptr,
                   const char* gamma_notice = "Attached file conversion error") {
  return {name, kBoth,
          [file, bytes](BadSite& s) {
            s.Write(std::string("KVS/DOCS/") + file, bytes);
            s.WriteOutList({BadSite::Fax(1, std::string("DOCS\\") + file), BadSite::Fax(2, "DOCS\\A.TXT")});
          },
          {}, 0, nullptr,
          [file, cfax_notice, gamma_notice](BadSite& s, const RunResult& r) {
            const std::string notice = NoticeOf(s, 0, 2);
            const std::string named = std::string("DOCS\\") + file;
            const char* part = s.board() == Board::kCfax ? (cfax_notice ? cfax_notice : named.c_str()) : gamma_notice;
            EXPECT_TRUE(Contains(notice, part)) << notice << r.out;
            ExpectStatus(s, 0, kStatusRejected);
            EXPECT_NE(s.OutList()[1].status(), kStatusPending) << r.out;
          }};
}

// A one-page fax TIFF at a path of the site.
void WriteTiff(BadSite& s, const std::string& relative) {
  boards::FaxPage page = boards::FaxPage::White(boards::kFaxWidth, 40, boards::Resolution::kFine);
  EXPECT_TRUE(boards::WriteFaxTiff(s.site().Host(relative), {&page, 1}, boards::FaxCoding::kG4));
}

// Received faxes still waiting with the board: the CFAX receive log's
// records, the GammaLink store's Received records.
size_t Waiting(BadSite& s) {
  if (s.board() == Board::kCfax) {
    return s.Exists("CFAX/INCOMING.CFX") ? s.Read("CFAX/INCOMING.CFX").size() / 53 : 0;
  }
  const std::string store = s.Read("GAMMA/QUEUE/QUEUES.DAT");
  size_t n = 0;
  for (size_t at = 0; at + gammalink::kQueueRecordSize <= store.size(); at += gammalink::kQueueRecordSize)
    if (static_cast<unsigned char>(store[at + gammalink::queue::kQueueNumber]) == 2) ++n;
  return n;
}

std::string Header246(const std::string& fill) { return Repeat(fill, 246).substr(0, 246); }

std::vector<BadCase> Cases() {
  std::vector<BadCase> cases;
  // --- setup files: a fatal setup code, nothing worked on.
  auto setup_case = [&](const char* name, const char* file, std::function<std::string(const std::string&)> cut,
                        int status) {
    cases.push_back({name, kBoth,
                     [file, cut](BadSite& s) {
                       WriteKeptList(s, {BadSite::Fax(1, "DOCS\\A.TXT")});
                       const std::string rel = std::string("KVS/SETUP/") + file;
                       s.Write(rel, cut(s.Read(rel)));
                     },
                     {}, status, nullptr, ListUntouched()});
  };
  setup_case("AdminFileCutInItsHeader", "ADM.WDP", [](const std::string& b) { return b.substr(0, 100); }, 1);
  setup_case("AdminFileWithoutItsRecord", "ADM.WDP", [](const std::string& b) { return b.substr(0, 246 + 500); },
             13);
  setup_case("ServiceFileCutInItsHeader", "SRV.WDP", [](const std::string& b) { return b.substr(0, 10); }, 1);
  setup_case("ServiceFileWithNoFaxService", "SRV.WDP", [](const std::string& b) { return b.substr(0, 246); },
             255);

  // --- transit lists.
  cases.push_back({"OutlistCutInItsHeader", kBoth,
                   [](BadSite& s) {
                     const std::string cut = ListBytes({BadSite::Fax(1, "DOCS\\A.TXT")}).substr(0, 100);
                     s.Write("KVS/TRANSITLIST/OUTLIST", cut);
                     s.Write("KVS/TRANSITLIST/OUTLIST.KEPT", cut);
                   },
                   {}, 0, "Gateway Error: Bad Header file", ListUntouched()});
  cases.push_back({"OutlistWithACutLastItem", kBoth,
                   [](BadSite& s) {
                     const std::string whole = ListBytes({BadSite::Fax(1, "DOCS\\A.TXT"), BadSite::Fax(2, "DOCS\\A.TXT")});
                     s.Write("KVS/TRANSITLIST/OUTLIST", whole.substr(0, whole.size() - 1000));
                   },
                   {}, 0, nullptr,
                   [](BadSite& s, const RunResult& r) {
                     // The whole item is worked on; the cut one is no item.
                     std::vector<ListItem> items = s.OutList();
                     ASSERT_EQ(items.size(), 1u) << r.out;
                     EXPECT_NE(items[0].status(), kStatusPending) << r.out;
                   }});
  cases.push_back({"InlistCutInItsHeader", kBoth,
                   [](BadSite& s) {
                     s.Receive("REMOTE ONE");
                     s.Write("KVS/TRANSITLIST/INLIST", Header246("X").substr(0, 120));
                   },
                   {}, 0, "Gateway Error: Bad Header file",
                   [](BadSite& s, const RunResult& r) {
                     // Nothing is announced into a list that cannot be
                     // read, and the fax waits with the board.
                     EXPECT_EQ(s.Read("KVS/TRANSITLIST/INLIST"), Header246("X").substr(0, 120)) << r.out;
                     EXPECT_TRUE(s.Files({"KVS/INCOMING"}).empty()) << r.out;
                     EXPECT_EQ(Waiting(s), 1u) << r.out;
                   }});

  // --- the board's own records.
  cases.push_back({"CfaxReceiveLogCutInItsSecondRecord", {Board::kCfax},
                   [](BadSite& s) {
                     s.Receive("REMOTE ONE");
                     s.Receive("REMOTE TWO");
                     const std::string log = s.Read("CFAX/INCOMING.CFX");
                     ASSERT_EQ(log.size(), 106u);
                     s.Write("CFAX/INCOMING.CFX", log.substr(0, 80));
                   },
                   {}, 0, nullptr,
                   [](BadSite& s, const RunResult& r) {
                     // The whole record is routed, the cut one is named,
                     // and its pages stay with the board.
                     EXPECT_EQ(s.InList().size(), 1u) << r.out;
                     EXPECT_TRUE(Contains(r.out, "Receive log ends in a cut record")) << r.out;
                     size_t pages = 0;
                     for (const auto& [name, bytes] : s.Files({"CFAX"}))
                       pages += name.find(".EXE") == std::string::npos;
                     EXPECT_GT(pages, 0u);
                   }});
  cases.push_back({"GammaQueueStoreCut", {Board::kGamma},
                   [](BadSite& s) {
                     s.Receive("REMOTE ONE");
                     const std::string store = s.Read("GAMMA/QUEUE/QUEUES.DAT");
                     s.Write("GAMMA/QUEUE/QUEUES.DAT", store.substr(0, store.size() - 100));
                     s.Write("GAMMA/QUEUE/QUEUES.KEPT", store.substr(0, store.size() - 100));
                   },
                   {}, 0, nullptr,
                   [](BadSite& s, const RunResult& r) {
                     // The board refuses a store it cannot read whole, and
                     // keeps it for its administrator.
                     EXPECT_EQ(s.Read("GAMMA/QUEUE/QUEUES.DAT"), s.Read("GAMMA/QUEUE/QUEUES.KEPT")) << r.out;
                     EXPECT_TRUE(s.InList().empty()) << r.out;
                   }});

  // --- NEXTFILE: whatever it holds, a received fax gets a number of its
  // own and no earlier fax is overwritten.
  for (const char* counter : {"abc", "-5", "99999999999999", "999", ""}) {
    static const std::map<std::string, const char*> kNames = {{"abc", "NextfileOfLetters"},
                                                              {"-5", "NextfileNegative"},
                                                              {"99999999999999", "NextfileOverlong"},
                                                              {"999", "NextfileAtTheLastNumber"},
                                                              {"", "NextfileEmpty"}};
    cases.push_back({kNames.at(counter), kBoth,
                     [counter](BadSite& s) {
                       s.Receive("REMOTE ONE");
                       s.Write("KVS/INCOMING/EARLIER.DCX", "an earlier fax");
                       s.Write("KVS/NEXTFILE", counter);
                     },
                     {}, 0, nullptr,
                     [](BadSite& s, const RunResult& r) {
                       std::vector<ListItem> in = s.InList();
                       ASSERT_EQ(in.size(), 1u) << r.out;
                       EXPECT_EQ(Waiting(s), 0u) << r.out;
                       EXPECT_EQ(s.Read("KVS/INCOMING/EARLIER.DCX"), "an earlier fax");
                       EXPECT_GE(s.Files({"KVS/INCOMING"}).size(), 2u) << r.out;
                     }});
  }

  // --- page lists and scripts given to the GammaLink board's GCL.
  auto gcl_case = [&](const char* name, std::string list, std::string script_extra) {
    cases.push_back({name, {Board::kGamma},
                     [list, script_extra](BadSite& s) {
                       WriteTiff(s, "KVS/OUTGOING/F001P001.TIF");
                       s.Write("KVS/DOCS/CUT.TIF", s.Read("KVS/OUTGOING/F001P001.TIF").substr(0, 60));
                       s.Write("KVS/OUTGOING/WP000001.LST", list);
                       s.Write("KVS/SUBMIT.CMD", "USERID PALLEX\r\nNOTIFY 1\r\nXLIST 1 C:\\KVS\\OUTGOING\\WP000001.LST\r\n" +
                                                     script_extra + "DIAL 5550100\r\nEXIT\r\n");
                     },
                     {"GAMMA/GCL.EXE", "SUBMIT.CMD"}, 255, nullptr,
                     [](BadSite& s, const RunResult& r) {
                       // Nothing is queued from a job it could not check.
                       EXPECT_TRUE(Contains(r.out, "Nothing queued.")) << r.out;
                       EXPECT_TRUE(s.Exists("KVS/OUTGOING/F001P001.TIF"));
                     }});
  };
  gcl_case("PageListNamingAMissingPage", "C:\\KVS\\OUTGOING\\F001P009.TIF\r\n", "");
  gcl_case("PageListNamingADamagedPage", "C:\\KVS\\DOCS\\CUT.TIF\r\n", "");
  gcl_case("PageListEmpty", "", "");
  gcl_case("PageListWithAnOverlongLine", Repeat("X", 5000) + "\r\n", "");
  gcl_case("PageListClimbingOutOfTheDrive", "..\\..\\..\\..\\etc\\passwd\r\n", "");
  gcl_case("ScriptLineWithANulByte", "C:\\KVS\\OUTGOING\\F001P001.TIF\r\n", std::string("\0PRIORITY x\r\n", 13));
  gcl_case("ScriptWithControlCharacters", "C:\\KVS\\OUTGOING\\F001P001.TIF\r\n", "DIAL 555\x07" "0100\x1b[2J\r\n");

  // --- attachments the converters must refuse.
  cases.push_back(Attachment("PcxCutInItsHeader", "CUT.PCX", std::string("\x0a\x05\x01\x01", 4)));
  // Random bytes behind a PCX mark with 3 bits a pixel, which no writer
  // makes (1-bit pages of any number of planes are read).
  cases.push_back(Attachment("PcxOfRandomBytes", "BAD.PCX", "\x0a\x05\x01\x03" + Repeat("\xff\x13\x00", 200)));
  cases.push_back(Attachment("DcxWithPagesOutsideTheFile", "BAD.DCX",
                             std::string("\xb1\x68\xde\x3a\x08\x00\x00\x00\xff\xff\x00\x00\x00\x00\x00\x00", 16)));
  cases.push_back(Attachment("TiffCutAfterItsHeader", "BAD.TIF", std::string("II*\x00\x08\x00\x00\x00\xff\xff", 10)));
  // The GammaLink pass hands a PBM page to the board as it is: GCL's check
  // of the job's pages refuses it.
  cases.push_back(Attachment("PbmCutInItsRows", "CUT.PBM", std::string("P4\n8 2\n\xff", 8), nullptr,
                             "Task submission error at gateway"));
  // A CFAX page set goes to the board unconverted: CFAXSEND refuses it,
  // and so does GCL's check of the job's pages.
  cases.push_back(Attachment("CfaxPageWithADamagedHeader", "BAD.001", std::string("\x80\x01\x40", 3),
                             "Invalid filename", "Task submission error at gateway"));
  // Control characters in a text draw nothing on the CFAX board's CONVERT,
  // told the kind by the extension: the printable text is sent. The
  // GammaLink pass hands text to the board as it is, and the board's check
  // of the pages takes a file with NUL bytes for no text: refused.
  cases.push_back({"TextWithControlCharacters", kBoth,
                   [](BadSite& s) {
                     s.Write("KVS/DOCS/CTRL.TXT", std::string("Dear \x1b[1mMs\x1b[0m Roe,\x07\x00\x08\r\nthanks.\r\n", 32));
                     s.WriteOutList({BadSite::Fax(1, "DOCS\\CTRL.TXT")});
                   },
                   {}, 0, nullptr,
                   [](BadSite& s, const RunResult& r) {
                     ExpectStatus(s, 0, s.board() == Board::kCfax ? kStatusSent : kStatusRejected);
                     if (s.board() == Board::kGamma) {
                       EXPECT_TRUE(Contains(NoticeOf(s, 0, 1), "Task submission error at gateway")) << r.out;
                     }
                   }});

  // --- list items with control characters, overlong fields, climbing
  // paths: the item is refused or sent, the list stays readable and the
  // fields the pass does not change stay byte for byte.
  cases.push_back({"AttachmentPathClimbingOutOfTheDrive", kBoth,
                   [](BadSite& s) {
                     s.WriteOutList({BadSite::Fax(1, "..\\..\\..\\..\\..\\..\\etc\\passwd"),
                                     BadSite::Fax(2, "DOCS\\..\\..\\..\\KVS\\DOCS\\MISSING.TXT")});
                   },
                   {}, 0, nullptr,
                   [](BadSite& s, const RunResult& r) {
                     // Neither reaches a host file outside the drive.
                     ExpectStatus(s, 0, kStatusRejected);
                     ExpectStatus(s, 1, kStatusRejected);
                     EXPECT_TRUE(s.Files({"REMOTE"}).empty()) << r.out;
                   }});
  cases.push_back({"FieldsWithControlCharacters", kBoth,
                   [](BadSite& s) {
                     ListItem item = BadSite::Fax(1, "DOCS\\A.TXT", "555\x1b" "0100\r\n");
                     item.set_text(kRecipientField, "Jane\r\nRoe\x07\x08|");
                     item.set_text(kSenderField, "\x1b[31mJSMITH\x1b[0m");
                     WriteKeptList(s, {item, BadSite::Fax(2, "DOCS\\A.TXT")});
                   },
                   {}, 0, nullptr,
                   [](BadSite& s, const RunResult& r) {
                     std::vector<ListItem> after =
                         ExpectFieldsKept(s, {kRecipientField, kSenderField, kFaxNumberField, kFileListField}, r);
                     ASSERT_EQ(after.size(), 2u) << r.out;
                     EXPECT_NE(after[0].status(), kStatusPending) << r.out;
                     EXPECT_NE(after[1].status(), kStatusPending) << r.out;
                   }});
  cases.push_back({"OverlongFields", kBoth,
                   [](BadSite& s) {
                     ListItem item = BadSite::Fax(1, "DOCS\\A.TXT", Repeat("5", 79));
                     // Fields filled to their last byte, without an ending NUL.
                     std::fill_n(item.bytes.begin() + kRecipientField.offset, kRecipientField.width, 'R');
                     std::fill_n(item.bytes.begin() + kSenderField.offset, kSenderField.width, 'S');
                     ListItem files = BadSite::Fax(2, Repeat("DOCS\\A.TXT,", 49));
                     std::fill_n(files.bytes.begin() + kFileListField.offset, kFileListField.width, 'F');
                     WriteKeptList(s, {item, files});
                   },
                   {}, 0, nullptr,
                   [](BadSite& s, const RunResult& r) {
                     std::vector<ListItem> after = ExpectFieldsKept(s, {kRecipientField, kSenderField, kFileListField}, r);
                     ASSERT_EQ(after.size(), 2u) << r.out;
                     // A fax number of 79 digits is too long for the GammaLink
                     // board's dial string; the CFAX board dials it. A file
                     // list without an end names no attachment there is.
                     if (s.board() == Board::kGamma) {
                       EXPECT_TRUE(Contains(after[0].notice_text(), "Fax number too long")) << after[0].notice_text();
                     }
                     EXPECT_NE(after[0].status(), kStatusPending) << r.out;
                     EXPECT_EQ(after[1].status(), kStatusRejected) << after[1].notice_text();
                   }});
  cases.push_back({"OverlongTextLine", kBoth,
                   [](BadSite& s) {
                     s.Write("KVS/DOCS/LONG.TXT", Repeat("word ", 20000));
                     s.WriteOutList({BadSite::Fax(1, "DOCS\\LONG.TXT")});
                   },
                   {}, 0, nullptr,
                   [](BadSite& s, const RunResult& r) {
                     // A long line wraps onto pages: nothing refused.
                     EXPECT_NE(s.OutList()[0].status(), kStatusRejected) << s.OutList()[0].notice_text() << r.out;
                   }});
  return cases;
}

// One test a case and board.
struct BadRun {
  BadCase c;
  Board board;
};

std::vector<BadRun> Runs() {
  std::vector<BadRun> runs;
  for (const BadCase& c : Cases())
    for (Board board : c.boards) runs.push_back({c, board});
  return runs;
}

void PrintTo(const BadRun& run, std::ostream* os) { *os << run.c.name << " on " << BoardName(run.board); }

class BadInputTest : public ::testing::TestWithParam<BadRun> {};

TEST_P(BadInputTest, EndsWithItsErrorAndLosesNothing) {
  const BadCase& c = GetParam().c;
  const Board board = GetParam().board;
  BadSite s(board);
  c.damage(s);
  const auto documents = s.Files({"KVS/DOCS"});
  RunResult r;
  if (c.run.empty()) {
    r = s.RunIn(PassOf(board), {});
  } else if (c.run[0].find('/') != std::string::npos) {
    std::string cmd = ShellQuote(s.site().Host(c.run[0]));
    for (size_t k = 1; k < c.run.size(); ++k) cmd += " " + ShellQuote(c.run[k]);
    r = RunShellCommand(s.site(), cmd + " </dev/null");
  } else {
    r = s.RunIn(c.run[0], {c.run.begin() + 1, c.run.end()});
  }
  EXPECT_EQ(r.status, c.status) << r.out << r.err;
  if (c.says) {
    EXPECT_TRUE(Contains(r.out + r.err, c.says)) << r.out << r.err;
  }
  // The documents are all there as they were.
  EXPECT_EQ(s.Files({"KVS/DOCS"}), documents);
  if (c.then) c.then(s, r);
}

INSTANTIATE_TEST_SUITE_P(Readers, BadInputTest, ::testing::ValuesIn(Runs()),
                         [](const ::testing::TestParamInfo<BadRun>& info) {
                           return std::string(info.param.c.name) +
                                  (info.param.board == Board::kCfax ? "OnCfax" : "OnGammaLink");
                         });

}  // namespace
}  // namespace faxgate::testing
