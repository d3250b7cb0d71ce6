#include "cfax/inbound_routing.h"

#include <optional>
#include <vector>

#include "cfax/board_runner.h"
#include "cfax/board_toolset.h"
#include "dos/dirsearch.h"
#include "dos/endian.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "dos/stream.h"
#include "flipset/dcx_format.h"
#include "lib/console.h"
#include "lib/fax_paths.h"
#include "lib/fileutil.h"
#include "lib/list_format.h"
#include "lib/setup_store.h"
#include "lib/strutil.h"
#include "lib/trace_log.h"
#include "lib/transit_list.h"

namespace faxgate::cfax {

namespace {

constexpr const char kServiceName[] = "FAX";
constexpr size_t kBaseNameMax = 8;
// A set's page files take three-digit extensions.
constexpr unsigned kPagesMax = 999;

std::string IncomingPage(unsigned n, unsigned page) {
  return FormatText("INCOMING\\%u.%.3u", n, page);
}

std::string Absolute(const std::string& path) {
  std::optional<std::string> full = MakeFullPath(path);
  return full ? *full : path;
}

// The leading decimal number of a text, modulo 65536; nothing when it has
// no digits (blanks before them are skipped).
std::optional<unsigned> ReadNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  unsigned n = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = (n * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFF;
    any = true;
  }
  if (!any) return std::nullopt;
  return n;
}

// True when a number already has files in INCOMING\ (pages or its DCX).
bool NumberTaken(unsigned n) {
  std::vector<dos::FoundFile> found;
  return dos::FindFiles(FormatText("INCOMING\\%u.???", n), dos::kAttrNormal, &found) > 0;
}

// Pages in a DCX file, -1 when it cannot be read as one.
int DcxPages(const std::string& path) {
  dos::UniqueHandle dcx(dos::OpenHandle(path, dos::kOpenRead));
  if (!dcx.valid()) return -1;
  flipset::DcxTable table{};
  if (flipset::ReadDcxTable(dcx.get(), &table) < 0) return -1;
  int bad = 0;
  if (flipset::DcxCheckTable(table, dos::HandleLength(dcx.get()), &bad) !=
      flipset::DcxTableCheck::kOk) {
    return -1;
  }
  return flipset::DcxPageCount(table);
}

// Joins a fax's pages in INCOMING\ into INCOMING\<n>.dcx; true when FLIPSET
// ended with 0 and the DCX holds every page.
bool MakeDcx(unsigned n, unsigned pages) {
  const std::string dcx = FormatText("INCOMING\\%u.dcx", n);
  int rc = RunBoardProgram(kFlipsetProgram, {FormatText("INCOMING\\%u", n), dcx});
  if (rc == 0 && DcxPages(dcx) == static_cast<int>(pages)) return true;
  ShowMessagef("Fax %u: no whole DCX (FLIPSET %d), pages kept in INCOMING", n, rc);
  return false;
}

// Queues the fax's pages in OUTTRAY\ (copies when the pages must also stay
// in INCOMING\). On a failure the pages already queued go back (or their
// copies are removed) and false is returned.
bool QueuePages(unsigned n, unsigned pages, bool copy) {
  for (unsigned i = 1; i <= pages; ++i) {
    const std::string from = Absolute(IncomingPage(n, i));
    const std::string to = FormatText("OUTTRAY\\%u.%.3u", n, i);
    int rc = copy ? CopyFile(from, to) : MoveFile(from, to);
    if (rc == 0) continue;
    if (copy) dos::DeleteFile(to);  // a partial copy is no page
    ShowMessagef("Error submitting %u.%.3u to print queue.", n, i);
    for (unsigned j = 1; j < i; ++j) {
      const std::string queued = FormatText("OUTTRAY\\%u.%.3u", n, j);
      if (copy) {
        dos::DeleteFile(queued);
      } else if (MoveFile(queued, IncomingPage(n, j)) != 0) {
        // Never over a file already there: the page stays queued instead.
        ShowMessagef("ERROR : %s not moved", queued.c_str());
      }
    }
    return false;
  }
  ShowMessagef("%u submitted for printing.", n);
  return true;
}

// A directory the faxes are moved into, made when missing; false when it is
// not there afterwards.
bool MakeRouteDirectory(const char* dir) {
  if (!dos::IsDirectory(dir)) dos::MakeDirectory(dir);
  return dos::IsDirectory(dir);
}

// INLIST must take the run's items before anything is moved: a fax taken
// out of \CFAX\ and not announced is lost to the mail side.
dos::StreamPtr OpenInList() {
  dos::StreamPtr check = OpenList(kInList);
  if (!check) return nullptr;
  check->Close();
  return AppendList(kInList);
}

void ShowSummary(int documents, int pages) {
  if (documents == 1 && pages == 1) {
    ShowMessage("1  document totaling 1 page routed");
  } else if (documents == 1 && pages > 1) {
    ShowMessagef("1  document totaling %d pages routed", pages);
  } else if (documents > 1 && pages > 1) {
    ShowMessagef("%d documents totaling %d pages routed", documents, pages);
  }
}

}  // namespace

int NextIncomingName(std::string* name) {
  std::optional<unsigned> stored;
  if (dos::StreamPtr in = dos::Stream::Open(kNextFile, "rt")) {
    char text[32] = {};
    in->GetLine(text, sizeof text);
    stored = ReadNumber(text);
  }
  unsigned n = stored ? *stored : 1;
  unsigned tries = 0;
  while (NumberTaken(n)) {
    n = (n + 1) & 0xFFFF;
    if (++tries > 0xFFFF) return -1;
  }
  *name = IncomingPage(n, 1);
  // Written whole, so a shorter number leaves no digits of the old one.
  if (dos::StreamPtr out = dos::Stream::Open(kNextFile, "wt")) {
    out->Printf("%u", (n + 1) & 0xFFFF);
    if (out->Close() != 0) ShowMessagef("ERROR : %s not written", kNextFile);
  } else {
    ShowMessagef("ERROR : %s not written", kNextFile);
  }
  return 0;
}

std::string DecodeCsid(const ReceiveRecord& record) {
  const std::string& id = record.csid;
  if (id.empty() || id[0] == ' ' || id[0] == '\x04') return "unknown CSID";
  if (record.status < 0) return id;
  std::string readable;
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    unsigned char c = static_cast<unsigned char>(*it);
    unsigned char r = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (c & (1u << bit)) r |= static_cast<unsigned char>(0x80u >> bit);
    }
    if (r != ' ') readable += static_cast<char>(r);
  }
  return readable;
}

bool IsPlainBaseName(std::string_view name) {
  if (name.empty() || name.size() > kBaseNameMax) return false;
  return name.find_first_of("\\/:.*?") == std::string_view::npos;
}

RouteFlags GetRouteFlags() {
  RouteFlags flags;
  std::string to;
  GetIncomingFaxTo(&to);
  if (MatchPrefix(to, "Printer")) {
    flags = {false, true};
  } else if (MatchPrefix(to, "Both")) {
    flags = {true, true};
  }
  std::string driver;
  if (GetPrinterDriver(&driver) != 0 || driver.empty()) flags = {true, false};
  return flags;
}

int faxinroute(PassContext* pass) {
  dos::StreamPtr log = dos::Stream::Open(kReceiveLog, "rb");
  if (!log) {
    ShowMessage("No incoming mail to route");
    return 0;
  }
  ShowMessage("Routing incoming mail");
  const RouteFlags route = GetRouteFlags();
  // Pages moved into a directory that is not there would stay in \CFAX
  // with their records deleted.
  const bool incoming = MakeRouteDirectory("INCOMING");
  const bool outtray = MakeRouteDirectory("OUTTRAY");
  if (!incoming || (route.printer && !outtray)) {
    ReportToAdmin(FormatText("%s cannot be created: received faxes left in \\CFAX",
                             incoming ? "OUTTRAY" : "INCOMING"));
    return 0;
  }
  dos::StreamPtr inlist = OpenInList();
  if (!inlist) {
    ReportToAdmin("INLIST cannot be written: received faxes left in \\CFAX");
    return 0;
  }

  int documents = 0;
  int pages = 0;
  // The board's logs go only when every record in them was routed: a fax
  // left in \CFAX needs its record on the next pass.
  bool keep_logs = false;
  unsigned char bytes[rxrec::kRecordSize];
  size_t got = 0;
  while ((got = log->Read(bytes, sizeof bytes)) == sizeof bytes) {
    const ReceiveRecord record = DecodeReceiveRecord(bytes);
    if (!IsPlainBaseName(record.base_name)) {
      ReportToAdmin(FormatText("Received fax with bad file name \"%.10s\" skipped",
                               record.base_name.c_str()));
      continue;
    }
    if (record.pages > kPagesMax) {
      ReportToAdmin(FormatText("Received fax \"%.10s\" with bad page count %u skipped",
                               record.base_name.c_str(), static_cast<unsigned>(record.pages)));
      continue;
    }
    std::string name;
    if (NextIncomingName(&name) != 0) {
      ReportToAdmin("INCOMING has no free fax number: received faxes left in \\CFAX");
      keep_logs = true;
      break;
    }
    std::string base;
    GetBaseName(name, &base);
    const unsigned n = *ReadNumber(base);
    const std::string csid = DecodeCsid(record);

    for (unsigned i = 1; i <= record.pages; ++i) {
      const std::string from = FormatText("%s\\%s.%.3u", kBoardDir, record.base_name.c_str(), i);
      if (MoveFile(from, Absolute(IncomingPage(n, i))) != 0) {
        ShowMessagef("ERROR : %s not moved", from.c_str());
      }
    }

    // The pages leave INCOMING\ only when a whole DCX holds them.
    bool dcx_whole = false;
    bool made_dcx = false;
    if (route.administrator) {
      dcx_whole = MakeDcx(n, record.pages);
      made_dcx = true;
    }
    bool queued = false;
    if (route.printer) {
      queued = QueuePages(n, record.pages, route.administrator && !dcx_whole);
      if (!queued && !made_dcx) {
        ShowMessagef("Fax %u not queued for printing: sent to the administrator", n);
        dcx_whole = MakeDcx(n, record.pages);
        made_dcx = true;
      }
    }
    if (!queued && dcx_whole) {
      std::string pattern = FormatText("INCOMING\\%u.0??", n);
      DeleteFiles(&pattern);
    }

    ListItem item;
    item.set_item_number(static_cast<int16_t>(pass->next_inlist_number));
    item.set_attempts_left(1);
    item.set_text(kServiceField, kServiceName);
    if (made_dcx) {
      item.set_text(kFileListField,
                    dcx_whole ? FormatText("INCOMING\\%u.dcx", n) : IncomingPage(n, 1));
    }
    item.set_text(kFaxNumberField, "( )");
    item.set_text(kSenderField, "( )");
    item.set_text(kRecipientField, pass->administrator);
    item.set_text(kNoticeTextField,
                  FormatText("Fax mail  %d pages received from ", record.pages) + csid + "\n");
    item.set_status(kStatusPending);
    Debug("faxinroute  - file_list is : %s\n", item.file_list().c_str());
    // Flushed at once, so a disk that does not take the item is found out
    // before the next fax leaves \CFAX, not when INLIST is closed.
    if (WriteList(*inlist, item) != 0 || inlist->Flush() != 0) {
      ReportToAdmin(FormatText("INLIST write failed: fax %u not announced, routing stopped", n));
      keep_logs = true;
      break;
    }
    ++pass->next_inlist_number;

    TraceEntry entry;
    entry.kind = kTraceOrdinary;
    entry.direction = kTraceToRecipient;
    entry.source = kTraceSourceMailhub;
    entry.to_admin = 1;
    entry.address = pass->administrator;
    entry.service = kServiceName;
    entry.text = FormatText("Mail received from %.47s, %d page(s)\n", csid.c_str(), record.pages);
    writelog(&entry);
    ++documents;
    pages += record.pages;
  }
  // A log that ends in part of a record (the receiver stopped while writing
  // it) goes with the others: the fax it belonged to is named, not dropped
  // without a word.
  if (!keep_logs && got > 0 && got < sizeof bytes) {
    ReportToAdmin(FormatText("Receive log ends in a cut record (%u of %u bytes): skipped",
                             static_cast<unsigned>(got), static_cast<unsigned>(sizeof bytes)));
  }
  CloseList(std::move(inlist));
  log->Close();
  if (!keep_logs) {
    dos::DeleteFile(kReceiveInLog);
    dos::DeleteFile(kReceiveLog);
  }
  ShowSummary(documents, pages);
  return 0;
}

}  // namespace faxgate::cfax
