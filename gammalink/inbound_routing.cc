/*
 * Takes received faxes from the board's page files to items in INLIST. The records of each queue
 * copy go one by one through the same order of steps: choose a local number, copy the pages, join
 * them, decide the items and renames, rename, announce. The number and the decisions are written
 * to the journal under the record's own bytes before anything relies on them, so that a pass that
 * stops can be taken up again with the same results. Between the steps a fax is known by the
 * inbound name of its page 1, from which letter and local number are split again.
 */
#include "gammalink/inbound_routing.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/dirsearch.h"
#include "dos/dospath.h"
#include "dos/endian.h"
#include "dos/faults.h"
#include "dos/fileops.h"
#include "dos/stream.h"
#include "gammalink/board_errors.h"
#include "gammalink/board_paths.h"
#include "gammalink/dcx_writer.h"
#include "gammalink/child_runner.h"
#include "gammalink/pass_messages.h"
#include "gammalink/queue_flush.h"
#include "gammalink/toolset.h"
#include "flipset/dcx_format.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"
#include "lib/transit_list.h"
#include "pass/admin_notes.h"
#include "pass/inbound_item.h"

namespace faxgate::gammalink {

namespace {

// NextFileNumber and ChooseLocalNumber share this range, so a change here also changes how many
// tries make one full round.
constexpr int kFirstLocalNumber = 2;
constexpr int kLastLocalNumber = 999;
constexpr int kMaxReceivedPages = 999;
constexpr size_t kMaxRecipient = 64;
constexpr const char kNone[] = "( )";

// Pads to the fixed width that faxnamesplit relies on: 7 gives "007". Numbers up to 999 fit, which
// the range of local numbers and the page limit in UsableRecord keep to.
std::string Digits3(int n) { return FormatText("%03d", n).substr(0, 3); }

// True when an earlier fax left inbound files under this local number.
bool LocalNumberInUse(char letter, int number) {
  // One page file is enough to hold the number. Files already renamed to their size no longer
  // match the pattern, so a finished fax gives its number back. The letter is part of the pattern:
  // A012 does not block B012.
  std::vector<dos::FoundFile> found;
  std::string pattern = std::string("INCOMING\\") + letter + Digits3(number) + "P???.DCX";
  return dos::FindFiles(pattern, dos::kAttrNormal, &found) > 0;
}

// atoi stops at the first character that is not a digit and gives 0 when there is none, so a
// malformed name yields 0 and no error.
int ParseDigits(std::string_view text) {
  return std::atoi(std::string(text).c_str());
}

// The copies of pages 2 and on are in the DCX file, and nothing announces
// them: left behind they would hold their local number for good.
void DropPagesHeldByDcx(const QueueRecord& record, int pages_in_dcx) {
  // With fewer pages in the DCX file than the board received, the single copies are the only
  // inbound ones of the rest, so they stay.
  if (pages_in_dcx < record.pages_received()) return;
  char letter;
  int local;
  int page;
  faxnamesplit(record.received_file(), &letter, &local, &page);
  // Starts at 2 because the name of page 1 is now the DCX file itself.
  for (int p = 2; p <= record.pages_received(); ++p) {
    std::string name;
    faxnamemerge(&name, letter, local, p);
    dos::DeleteFile(name);
  }
}

}  // namespace

// Works by position in the base name: letter at 0, fax number at 1 to 3, page at 5 to 7.
// A012P003.TIF gives A, 12 and 3. A name too short for a part gives 0 for it, or a null letter
// when empty.
int faxnamesplit(std::string_view path, char* letter, int* fax, int* page) {
  dos::PathParts parts;
  dos::SplitPath(path, &parts);
  const std::string& name = parts.name;
  *letter = name.empty() ? '\0' : name[0];
  *fax = name.size() > 1 ? ParseDigits(name.substr(1, 3)) : 0;
  *page = name.size() > 5 ? ParseDigits(name.substr(5, 3)) : 0;
  Verbose("faxnamesplit: %s -> Board:%c Fax:%d Page:%d\n", std::string(path).c_str(), *letter, *fax, *page);
  return 0;
}

// The reverse of faxnamesplit for numbers up to 999: A, 12 and 3 give INCOMING\A012P003.DCX. The
// path is relative, so it depends on the current directory.
int faxnamemerge(std::string* name, char letter, int fax, int page) {
  *name = std::string("INCOMING\\") + letter + Digits3(fax) + "P" + Digits3(page) + ".DCX";
  Verbose("faxnamemerge: Board:%c Fax:%d Page:%d -> %s\n", letter, fax, page, name->c_str());
  return 0;
}

int NextFileNumber() {
  // A missing or empty counter file leaves 1 here, and the first number handed out is then 2.
  int n = 1;
  dos::StreamPtr in = dos::Stream::Open(kNextFileCounter, "rt");
  if (in) {
    char buf[32] = {};
    if (in->GetLine(buf, sizeof buf)) n = std::atoi(buf);
    // Closed before the same file is opened again for writing below.
    in.reset();
  }
  // 999 goes back to 1 and the step below makes it 2; text that is no number reads as 0 and ends
  // at 2 as well. A stored 998 gives 999.
  if (n >= kLastLocalNumber || n < 1) n = kFirstLocalNumber - 1;
  ++n;
  dos::StreamPtr out = dos::Stream::Open(kNextFileCounter, "wt");
  // A counter left behind is no loss (a number in use is passed over), but
  // the administrator hears of the disk.
  if (!out || out->Printf("%d", n) < 0 || out->Close() != 0) ShowMessagef("ERROR : %s not written", kNextFileCounter);
  return n;
}

int ChooseLocalNumber(const QueueRecord& record) {
  char letter;
  int fax;
  int first_page;
  faxnamesplit(record.received_file(), &letter, &fax, &first_page);
  // 2 to 999 makes 998 tries, one full round of the counter.
  for (int tries = kFirstLocalNumber; tries <= kLastLocalNumber; ++tries) {
    int n = NextFileNumber();
    if (!LocalNumberInUse(letter, n)) return n;
  }
  pass::TellAdministrator("No free local number in INCOMING: the fax in " + record.received_file() +
                          " stays where the board put it");
  return 0;
}

int MoveRecvFile(QueueRecord* record, const pass::RouteFlags& routing, int local) {
  // Kept as a copy, since the record's file name is replaced at the end.
  const std::string received = record->received_file();
  dos::PathParts parts;
  dos::SplitPath(received, &parts);
  char letter;
  int fax;
  int first_page;
  faxnamesplit(received, &letter, &fax, &first_page);
  if (first_page != 1) Debug("Unexpected first page number %d in %s\n", first_page, received.c_str());
  // RouteRecord passes the number it has noted in the journal; only a caller that passes 0 gets a
  // fresh one here.
  if (local == 0) local = ChooseLocalNumber(*record);
  if (local == 0) return -1;
  std::string inbound_first;
  faxnamemerge(&inbound_first, letter, local, 1);
  Debug("MoveRecvFile %d pages from %s to %s\n", record->pages_received(), received.c_str(), inbound_first.c_str());

  for (int p = first_page; p <= record->pages_received(); ++p) {
    const std::string source = parts.drive + parts.dir + letter + Digits3(fax) + "P" + Digits3(p) + ".TIF";
    std::string inbound;
    faxnamemerge(&inbound, letter, local, p);
    // Copied and taken from the board by a pass that stopped half-way.
    if (!FileExists(source) && FileExists(inbound)) continue;
    // The copy comes before the board's page is moved or deleted. When it fails, the source is
    // left alone and the loop goes on; the function still returns 0, so RouteRecord asks for disk
    // faults afterwards.
    if (CopyFile(source, inbound) != 0) {
      Debug("Can't move received file %s to INCOMING\n", source.c_str());
      continue;
    }
    if (routing.printer) {
      // The print copy keeps the board's fax number, not the local one.
      const std::string queued = "OUTTRAY\\A" + Digits3(fax) + "P" + Digits3(p) + ".TIF";
      if (MoveFile(source, queued) != 0) Debug("Can't move received file %s to OUTTRAY\n", source.c_str());
    } else {
      dos::DeleteFile(source);
    }
  }
  // From here on the record names the inbound file; getinbound, MakeDcx and DropPagesHeldByDcx
  // depend on that.
  record->set_received_file(inbound_first);
  return 0;
}

int MakeInboundItem(PassContext* pass, const QueueRecord& record, ListItem* item, const std::string& files,
                    int first, int last, int file_count) {
  // Leading blanks are dropped, so a CSID of blanks alone counts as unknown.
  std::string csid = record.remote_csid();
  size_t start = 0;
  while (start < csid.size() && IsBlank(csid[start])) ++start;
  csid = csid.substr(start);
  const std::string caller = csid.empty() ? "unknown CSID" : "CSID " + csid;
  const std::string recipient = pass->administrator.substr(0, kMaxRecipient);

  std::string notice = FormatText(text::kReceivedNotice, record.pages_received(), caller.c_str());
  std::string console = FormatText(text::kReceivedConsole, record.pages_received(), caller.c_str(), recipient.c_str());
  // The part is named only when the fax needs more than one item: with 23 files the last item
  // covers 21 to 23.
  if (file_count > kFilesPerItem) notice += FormatText(text::kPartNotice, first, last);
  if (record.result_code() != 0) {
    std::string reason = BoardErrorText(record.result_code());
    notice += "|" + reason;
    console += reason + "\n";
  }
  *item = pass::MakeInboundItem({pass->next_inlist_number, files, recipient, notice});
  item->set_text(kAuxAddress1Field, kNone);
  item->set_text(kAuxAddress2Field, kNone);
  item->set_text(kFaxOptionsField, kNone);
  item->set_created_time(static_cast<int32_t>(dos::Now()));
  item->set_due_time(0);

  // Screen and log are written while the item is being built, before it is in INLIST. DecideItems
  // does not come here again once its decision is in the journal.
  ShowMessage(console);
  pass::LogInbound(item->recipient(), false, item->notice_text() + "\n");
  return 0;
}

int getinbound(PassContext* pass, const QueueRecord& record, ListItem* item, int first, int file_count,
               Renames* renames) {
  Verbose("getinbound: firstpage=%d, total pages=%d\n", first, file_count);
  char letter;
  int local;
  int page;
  faxnamesplit(record.received_file(), &letter, &local, &page);
  std::string files;
  int i = 0;
  // A missing file still uses up its place, so an item can list fewer than ten files while the
  // numbers in the part notice stay in step with the pages.
  for (; i < kFilesPerItem && first + i <= file_count; ++i) {
    std::string name;
    faxnamemerge(&name, letter, local, first + i);
    if (!FileExists(name)) {
      Debug("Can't find %s\n", name.c_str());
      continue;
    }
    if (!files.empty()) files += ",";
    // A file of 48213 bytes is to become INCOMING\48213.DCX. Nothing is renamed yet; the item
    // already lists the new name.
    std::string sized = "INCOMING\\" + std::to_string(dos::FileLength(name)) + ".DCX";
    // Two files of one size: the second keeps its own name.
    bool taken = FileExists(sized);
    // Names promised to earlier files of this fax are not on the disk yet, so the existence check
    // alone would give one name twice.
    for (const auto& [from, to] : *renames) taken = taken || EqualsIgnoreCase(to, sized);
    if (!taken) {
      renames->emplace_back(name, sized);
      name = sized;
    }
    files += name;
  }
  return MakeInboundItem(pass, record, item, files, first, first + i - 1, file_count);
}

namespace {

// "from>to" lines, one a rename.
std::string RenamesText(const Renames& renames) {
  // RenamesOf reads this back. Neither ">" nor a line feed can be part of a DOS file name, so both
  // can serve as separators.
  std::string text;
  for (const auto& [from, to] : renames) text += from + ">" + to + "\n";
  return text;
}

Renames RenamesOf(const std::string& text) {
  Renames renames;
  size_t at = 0;
  // Only lines that end in a line feed count; one without ">" is passed over.
  for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = text.substr(at, end - at);
    const size_t gt = line.find('>');
    if (gt != std::string::npos) renames.emplace_back(line.substr(0, gt), line.substr(gt + 1));
  }
  return renames;
}

std::string ItemsText(const std::vector<ListItem>& items) {
  std::string text;
  for (const ListItem& item : items) text += pass::ItemBytes(item);
  return text;
}

std::vector<ListItem> ItemsOf(const std::string& text) {
  std::vector<ListItem> items;
  // Items lie end to end in blocks of kListItemSize bytes, without separators; a shorter remainder
  // at the end is ignored.
  for (size_t at = 0; at + kListItemSize <= text.size(); at += kListItemSize) {
    items.push_back(pass::ItemOf(std::string_view(text).substr(at, kListItemSize)));
  }
  return items;
}

// True when the inbound name of page 1 already holds the fax's DCX (a
// stopped pass made it); *pages gets the pages it holds.
bool HoldsDcx(const std::string& name, int* pages) {
  dos::StreamPtr in = dos::Stream::Open(name, "rb");
  unsigned char head[4 * 1002];
  const size_t got = in ? in->Read(head, sizeof head) : 0;
  if (got < 8 || dos::DecodeU32(head) != flipset::kDcxMagic) return false;
  // The words after the magic are page offsets, ended by a zero. Three nonzero words and then a
  // zero give 3. The length test keeps the count within the bytes that were read.
  int n = 0;
  while (4 * (n + 2) <= static_cast<int>(got) && dos::DecodeU32(head + 4 * (n + 1)) != 0) ++n;
  *pages = n;
  return true;
}

// The fax's items and the renames their file names need: decided once and
// noted in the journal, so that a pass that stops finds the same ones.
bool DecideItems(PassContext* pass, const std::string& key, const QueueRecord& record, int file_count,
                 bool announce, std::vector<ListItem>* items, Renames* renames) {
  // An earlier decision is taken whole: no new item numbers, no second console message or log
  // entry, and file_count plays no part.
  if (const pass::JournalEntry* decided = pass->journal.Find(pass::EntryKind::kItems, key)) {
    *items = ItemsOf(decided->part(1));
    *renames = RenamesOf(decided->part(2));
    return true;
  }
  for (int first = 1; first <= file_count; first += kFilesPerItem) {
    ListItem item;
    getinbound(pass, record, &item, first, file_count, renames);
    items->push_back(item);
    pass->next_inlist_number = static_cast<int16_t>(pass->next_inlist_number + 1);
  }
  // Without the administrator in the routing no item is announced, but the renames stay and are
  // still carried out.
  if (!announce) items->clear();
  // Must be in the journal before the first rename: afterwards getinbound would no longer find the
  // files under their old names.
  if (pass->journal.Append(pass::EntryKind::kItems, {key, ItemsText(*items), RenamesText(*renames)}).ok()) return true;
  pass::TellAdministrator(text::kReceiveNotJournaled);
  return false;
}

// Puts the items into INLIST, each once; false when INLIST did not take one
// (the fax stays for a later pass).
bool AnnounceItems(PassContext* pass, const std::vector<ListItem>& items, dos::Stream* inlist) {
  for (const ListItem& item : items) {
    // Items from the journal carry numbers given by an earlier pass, so the counter is moved
    // beyond them, even when INLIST already holds the item.
    if (item.item_number() >= pass->next_inlist_number) {
      pass->next_inlist_number = static_cast<int16_t>(item.item_number() + 1);
    }
    if (pass::InlistHolds(item)) continue;
    // A missing inlist is a failure only when there is an item to write; an empty item list
    // succeeds without one.
    if (!inlist || !pass::AnnounceInbound(*inlist, item).ok()) {
      pass::TellAdministrator(FormatText(text::kInboundNotAnnounced, item.file_list().c_str()));
      return false;
    }
  }
  return true;
}

// A record the pass cannot route: kept for the administrator.
bool UsableRecord(PassContext* pass, const QueueRecord& record, const std::string& key) {
  const std::string received = record.received_file();
  std::string what;
  if (!IsBoardPageFile(received)) {
    what = "Received fax record names " + received + ", not a board page: skipped";
  } else if (record.pages_received() > kMaxReceivedPages) {
    // Page numbers have three digits in the file names, so 999 is the highest that can be told
    // apart.
    what = "Received fax record of " + received + " gives " + std::to_string(record.pages_received()) +
           " pages: skipped";
  } else {
    return true;
  }
  // The record is then marked as announced, although no item was written, so that later passes
  // skip it and do not report it again.
  pass::TellAdministrator(what);
  pass::KeepBadRecord("", key);
  (void)pass->journal.Append(pass::EntryKind::kAnnounced, {key});
  return false;
}

// kNext goes on with the following record, even if this one was left unrouted; kStop ends the
// whole routing, and RouteReceivedFaxes returns -1.
enum class RecordStep { kNext, kStop };

// One received fax, from where a stopped pass left it: its local number,
// pages, DCX file, items and renames each taken from the journal when it
// holds them.
RecordStep RouteRecord(PassContext* pass, QueueRecord record, dos::Stream* inlist) {
  // Taken before any field is changed, since the key must match the bytes another pass reads.
  // Records with identical bytes count as one fax.
  const std::string key(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  record.set_queue_number(kQueueReceived);
  if (record.receive_state() == kReceiveStateSkipped) return RecordStep::kNext;
  if (pass->journal.Find(pass::EntryKind::kAnnounced, key)) return RecordStep::kNext;
  if (!UsableRecord(pass, record, key)) return RecordStep::kNext;
  const pass::RouteFlags routing = pass::RouteOf(pass->incoming_fax_to);
  int local = 0;
  // Without the noted number, a later pass would find its own copies holding the old one and
  // choose another, under which the pages already gone from the board could not be found.
  if (const pass::JournalEntry* taken = pass->journal.Find(pass::EntryKind::kReceived, key)) {
    local = std::atoi(taken->part(1).c_str());
  } else {
    local = ChooseLocalNumber(record);
    if (local == 0) return RecordStep::kNext;
    if (!pass->journal.Append(pass::EntryKind::kReceived, {key, std::to_string(local)}).ok()) {
      pass::TellAdministrator(text::kReceiveNotJournaled);
      return RecordStep::kStop;
    }
  }
  const std::string board_file = record.received_file();
  // Cleared so that a fault seen below belongs to this fax and not to an earlier one.
  dos::ClearDiskFaults();
  if (MoveRecvFile(&record, routing, local) != 0) return RecordStep::kNext;
  // A page the disk did not take would be missing from a fax announced as
  // whole: the fax waits, its copy kept, for a pass that can copy it.
  if (dos::DiskFaultSeen()) {
    pass::TellAdministrator(FormatText(text::kDiskFaultPages, board_file.c_str()));
    return RecordStep::kStop;
  }
  int file_count = record.pages_received();
  int in_dcx = 0;
  if (HoldsDcx(record.received_file(), &in_dcx)) {
    file_count = 1;
    DropPagesHeldByDcx(record, in_dcx);
  } else if (!pass->keep_tiff_pages && !pass->journal.Find(pass::EntryKind::kItems, key)) {
    // Not tried once the items are decided, as the files may have been renamed by then. If joining
    // fails, file_count stays at the page count and the pages are announced as single files.
    if (MakeDcx(*pass, record.received_file(), &in_dcx) == 0) {
      file_count = 1;
      DropPagesHeldByDcx(record, in_dcx);
    } else if (dos::DiskFaultSeen()) {
      pass::TellAdministrator(FormatText(text::kDiskFaultDcx, board_file.c_str()));
    }
  }
  // Stops before the items are decided, so that nothing about them is in the journal and a later
  // pass can try the DCX file again.
  if (ProgramStartFailed()) return RecordStep::kStop;
  std::vector<ListItem> items;
  Renames renames;
  if (!DecideItems(pass, key, record, file_count, routing.administrator, &items, &renames)) return RecordStep::kStop;
  // Either test skips a rename already done, so going through the list again is harmless. Renaming
  // comes before announcing because the items list the new names.
  for (const auto& [from, to] : renames) {
    if (FileExists(from) && !FileExists(to)) dos::RenameFile(from, to);
  }
  if (!AnnounceItems(pass, items, inlist)) return RecordStep::kStop;
  (void)pass->journal.Append(pass::EntryKind::kAnnounced, {key});
  return RecordStep::kNext;
}

// Routes the records of one copy; false when the routing stopped.
bool RouteCopy(PassContext* pass, const std::string& file, dos::Stream* inlist) {
  dos::StreamPtr queue = dos::Stream::Open(file, "rb");
  // A copy that cannot be opened counts as having no records, and the routing goes on.
  if (!queue) return true;
  QueueRecord record;
  while (ReadQueueRecord(*queue, &record) == 0) {
    if (RouteRecord(pass, record, inlist) == RecordStep::kStop) return false;
  }
  return true;
}

}  // namespace

int RouteReceivedFaxes(PassContext* pass, dos::Stream* inlist, const FlushOutcome& flushed) {
  std::vector<std::string> copies = flushed.kept_received;
  // The live queue file is left out when the flush has marked it stale; the kept copies are routed
  // in either case.
  if (!flushed.received_stale) copies.push_back(kReceivedQueueFile);
  for (const std::string& file : copies) {
    if (!RouteCopy(pass, file, inlist)) return -1;
  }
  return 0;
}

}  // namespace faxgate::gammalink
