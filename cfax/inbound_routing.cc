#include "cfax/inbound_routing.h"

#include <optional>
#include <vector>

#include "cfax/board_runner.h"
#include "cfax/board_toolset.h"
#include "cfax/pass_messages.h"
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
#include "lib/transit_list.h"
#include "pass/admin_notes.h"
#include "pass/inbound_item.h"

namespace faxgate::cfax {

namespace {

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
  // A stopped pass made it and took the pages it holds away.
  if (!FileExists(IncomingPage(n, 1)) && DcxPages(dcx) == static_cast<int>(pages)) return true;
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
    if (!copy && !FileExists(from) && FileExists(to)) continue;  // queued by a stopped pass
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
  std::string to;
  GetIncomingFaxTo(&to);
  RouteFlags flags = pass::RouteOf(to);
  std::string driver;
  if (GetPrinterDriver(&driver) != 0 || driver.empty()) flags = {true, false};
  return flags;
}

namespace {

struct RouteTally {
  int documents = 0;
  int pages = 0;
};

// After a record: the next one, or stop with the board's logs kept (the
// faxes left in \CFAX need their records on the next pass).
enum class RecordStep { kNext, kStop };

// Moves the fax's pages out of \CFAX into INCOMING\<n>.
void TakePages(const ReceiveRecord& record, unsigned n) {
  for (unsigned i = 1; i <= record.pages; ++i) {
    const std::string from = FormatText("%s\\%s.%.3u", kBoardDir, record.base_name.c_str(), i);
    const std::string to = Absolute(IncomingPage(n, i));
    // Moved already by a pass that stopped half-way.
    if (!FileExists(from) && FileExists(to)) continue;
    if (MoveFile(from, to) != 0) {
      ShowMessagef("ERROR : %s not moved", from.c_str());
    }
  }
}

// The fax's DCX file and print queue entries by the route; the file list
// of its item. The pages leave INCOMING\ only when a whole DCX holds them.
std::string DeliverFax(const RouteFlags& route, unsigned n, unsigned pages) {
  bool dcx_whole = false;
  bool made_dcx = false;
  if (route.administrator) {
    dcx_whole = MakeDcx(n, pages);
    made_dcx = true;
  }
  bool queued = false;
  if (route.printer) {
    queued = QueuePages(n, pages, route.administrator && !dcx_whole);
    if (!queued && !made_dcx) {
      ShowMessagef("Fax %u not queued for printing: sent to the administrator", n);
      dcx_whole = MakeDcx(n, pages);
      made_dcx = true;
    }
  }
  if (!queued && dcx_whole) {
    std::string pattern = FormatText("INCOMING\\%u.0??", n);
    DeleteFiles(&pattern);
  }
  if (!made_dcx) return std::string();
  return dcx_whole ? FormatText("INCOMING\\%u.dcx", n) : IncomingPage(n, 1);
}

// The checks a record must pass before its fax is touched.
bool IsSoundRecord(const ReceiveRecord& record) {
  if (!IsPlainBaseName(record.base_name)) {
    pass::TellAdministrator(FormatText(text::kBadBaseName, record.base_name.c_str()));
    return false;
  }
  if (record.pages > kPagesMax) {
    pass::TellAdministrator(
        FormatText(text::kBadPageCount, record.base_name.c_str(), static_cast<unsigned>(record.pages)));
    return false;
  }
  return true;
}

// The fax's local number: the one a stopped pass took it up under, or a new
// one noted in the journal before any page moves. False when none.
bool TakeUpNumber(PassContext* pass, const std::string& key, unsigned* n) {
  if (const pass::JournalEntry* taken = pass->journal.Find(pass::EntryKind::kReceived, key)) {
    if (std::optional<unsigned> number = ReadNumber(taken->part(1))) {
      *n = *number;
      return true;
    }
  }
  std::string name;
  if (NextIncomingName(&name) != 0) {
    pass::TellAdministrator(text::kNoFreeNumber);
    return false;
  }
  std::string base;
  GetBaseName(name, &base);
  *n = *ReadNumber(base);
  if (pass->journal.Append(pass::EntryKind::kReceived, {key, std::to_string(*n)}).ok()) return true;
  pass::TellAdministrator(text::kJournalNotWritten);
  return false;
}

// The item announcing the fax: the one a stopped pass decided on, or a new
// one, noted before it goes into INLIST so that it goes in once.
bool DecideItem(PassContext* pass, const std::string& key, const ListItem& fresh, ListItem* item) {
  if (const pass::JournalEntry* decided = pass->journal.Find(pass::EntryKind::kItems, key)) {
    *item = pass::ItemOf(decided->part(1));
    return true;
  }
  *item = fresh;
  if (pass->journal.Append(pass::EntryKind::kItems, {key, pass::ItemBytes(fresh)}).ok()) return true;
  pass::TellAdministrator(text::kJournalNotWritten);
  return false;
}

RecordStep RouteRecord(PassContext* pass, const RouteFlags& route, dos::Stream& inlist,
                       const std::string& key, RouteTally* tally) {
  // Routed in full by a pass that stopped before the logs went.
  if (pass->journal.Find(pass::EntryKind::kAnnounced, key)) return RecordStep::kNext;
  const ReceiveRecord record = DecodeReceiveRecord(reinterpret_cast<const unsigned char*>(key.data()));
  if (!IsSoundRecord(record)) {
    pass::KeepBadRecord(kBoardDir, key);
    (void)pass->journal.Append(pass::EntryKind::kAnnounced, {key});
    return RecordStep::kNext;
  }
  unsigned n = 0;
  if (!TakeUpNumber(pass, key, &n)) return RecordStep::kStop;
  const std::string csid = DecodeCsid(record);
  TakePages(record, n);
  const std::string files = DeliverFax(route, n, record.pages);

  const std::string notice = FormatText(text::kReceivedNotice, record.pages) + csid + "\n";
  ListItem item;
  if (!DecideItem(pass, key, pass::MakeInboundItem({pass->next_inlist_number, files, pass->administrator, notice}),
                  &item)) {
    return RecordStep::kStop;
  }
  Debug("faxinroute  - file_list is : %s\n", item.file_list().c_str());
  if (!pass::InlistHolds(item) && !pass::AnnounceInbound(inlist, item).ok()) {
    pass::TellAdministrator(FormatText(text::kNotAnnounced, n));
    return RecordStep::kStop;
  }
  (void)pass->journal.Append(pass::EntryKind::kAnnounced, {key});
  if (item.item_number() >= pass->next_inlist_number) {
    pass->next_inlist_number = static_cast<int16_t>(item.item_number() + 1);
  }
  pass::LogInbound(pass->administrator, true, FormatText(text::kReceivedTrace, csid.c_str(), record.pages));
  ++tally->documents;
  tally->pages += record.pages;
  return RecordStep::kNext;
}

// INCOMING\ and, for the printer, OUTTRAY\ must be there before a page is
// moved: pages moved into a directory that is not there would stay in
// \CFAX with their records deleted.
bool RouteDirectoriesReady(const RouteFlags& route) {
  const bool incoming = MakeRouteDirectory("INCOMING");
  const bool outtray = MakeRouteDirectory("OUTTRAY");
  if (incoming && (!route.printer || outtray)) return true;
  pass::TellAdministrator(FormatText(text::kNoRouteDirectory, incoming ? "OUTTRAY" : "INCOMING"));
  return false;
}

}  // namespace

int faxinroute(PassContext* pass) {
  dos::StreamPtr log = dos::Stream::Open(kReceiveLog, "rb");
  if (!log) {
    ShowMessage(text::kNoIncoming);
    return 0;
  }
  ShowMessage(text::kRouting);
  const RouteFlags route = GetRouteFlags();
  if (!RouteDirectoriesReady(route)) return -1;
  dos::StreamPtr inlist = pass::OpenInlistForRouting();
  if (!inlist) {
    pass::TellAdministrator(text::kInlistNotOpen);
    return -1;
  }

  RouteTally tally;
  // The board's logs go only when every record in them was routed.
  bool keep_logs = false;
  unsigned char bytes[rxrec::kRecordSize];
  size_t got = 0;
  while (!keep_logs && (got = log->Read(bytes, sizeof bytes)) == sizeof bytes) {
    const std::string key(reinterpret_cast<const char*>(bytes), sizeof bytes);
    keep_logs = RouteRecord(pass, route, *inlist, key, &tally) == RecordStep::kStop;
  }
  // A log that ends in part of a record (the receiver stopped while writing
  // it): the part is kept for the administrator before the log goes, so the
  // fax it belonged to is named, not dropped without a word.
  if (!keep_logs && got > 0 && got < sizeof bytes) {
    const std::string part(reinterpret_cast<const char*>(bytes), got);
    pass::TellAdministrator(
        FormatText(text::kCutRecord, static_cast<unsigned>(got), static_cast<unsigned>(sizeof bytes)));
    keep_logs = pass::KeepBadRecord(kBoardDir, part).empty();
  }
  // Every item was flushed as it was written (a failed one stopped the
  // routing and kept the logs), so the close cannot lose one.
  static_cast<void>(CloseList(std::move(inlist)));
  log->Close();
  if (!keep_logs) {
    dos::DeleteFile(kReceiveInLog);
    dos::DeleteFile(kReceiveLog);
  }
  ShowSummary(tally.documents, tally.pages);
  return keep_logs ? -1 : 0;
}

}  // namespace faxgate::cfax
