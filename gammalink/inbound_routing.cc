#include "gammalink/inbound_routing.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "dos/clock.h"
#include "dos/dirsearch.h"
#include "dos/dospath.h"
#include "dos/fileops.h"
#include "gammalink/board_errors.h"
#include "gammalink/board_paths.h"
#include "gammalink/dcx_writer.h"
#include "gammalink/child_runner.h"
#include "gammalink/pass_messages.h"
#include "gammalink/queue_flush.h"
#include "gammalink/toolset.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"
#include "lib/transit_list.h"
#include "pass/admin_notes.h"
#include "pass/inbound_item.h"

namespace faxgate::gammalink {

namespace {

constexpr int kFirstLocalNumber = 2;
constexpr int kLastLocalNumber = 999;
constexpr int kMaxReceivedPages = 999;
constexpr size_t kMaxRecipient = 64;
constexpr const char kNone[] = "( )";

std::string Digits3(int n) { return FormatText("%03d", n).substr(0, 3); }

// True when an earlier fax left inbound files under this local number.
bool LocalNumberInUse(char letter, int number) {
  std::vector<dos::FoundFile> found;
  std::string pattern = std::string("INCOMING\\") + letter + Digits3(number) + "P???.DCX";
  return dos::FindFiles(pattern, dos::kAttrNormal, &found) > 0;
}

int ParseDigits(std::string_view text) {
  return std::atoi(std::string(text).c_str());
}

// The copies of pages 2 and on are in the DCX file, and nothing announces
// them: left behind they would hold their local number for good.
void DropPagesHeldByDcx(const QueueRecord& record, int pages_in_dcx) {
  if (pages_in_dcx < record.pages_received()) return;
  char letter;
  int local;
  int page;
  faxnamesplit(record.received_file(), &letter, &local, &page);
  for (int p = 2; p <= record.pages_received(); ++p) {
    std::string name;
    faxnamemerge(&name, letter, local, p);
    dos::DeleteFile(name);
  }
}

}  // namespace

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

int faxnamemerge(std::string* name, char letter, int fax, int page) {
  *name = std::string("INCOMING\\") + letter + Digits3(fax) + "P" + Digits3(page) + ".DCX";
  Verbose("faxnamemerge: Board:%c Fax:%d Page:%d -> %s\n", letter, fax, page, name->c_str());
  return 0;
}

int NextFileNumber() {
  int n = 1;
  dos::StreamPtr in = dos::Stream::Open(kNextFileCounter, "rt");
  if (in) {
    char buf[32] = {};
    if (in->GetLine(buf, sizeof buf)) n = std::atoi(buf);
    in.reset();
  }
  if (n >= kLastLocalNumber || n < 1) n = kFirstLocalNumber - 1;
  ++n;
  dos::StreamPtr out = dos::Stream::Open(kNextFileCounter, "wt");
  if (out) {
    out->Printf("%d", n);
    out->Close();
  }
  return n;
}

int MoveRecvFile(QueueRecord* record, const pass::RouteFlags& routing) {
  const std::string received = record->received_file();
  dos::PathParts parts;
  dos::SplitPath(received, &parts);
  char letter;
  int fax;
  int first_page;
  faxnamesplit(received, &letter, &fax, &first_page);
  if (first_page != 1) Debug("Unexpected first page number %d in %s\n", first_page, received.c_str());

  int local = 0;
  for (int tries = kFirstLocalNumber; tries <= kLastLocalNumber && local == 0; ++tries) {
    int n = NextFileNumber();
    if (!LocalNumberInUse(letter, n)) local = n;
  }
  if (local == 0) {
    pass::TellAdministrator("No free local number in INCOMING: the fax in " + received + " stays where the board put it");
    return -1;
  }
  std::string inbound_first;
  faxnamemerge(&inbound_first, letter, local, 1);
  Debug("MoveRecvFile %d pages from %s to %s\n", record->pages_received(), received.c_str(), inbound_first.c_str());

  for (int p = first_page; p <= record->pages_received(); ++p) {
    const std::string source = parts.drive + parts.dir + letter + Digits3(fax) + "P" + Digits3(p) + ".TIF";
    std::string inbound;
    faxnamemerge(&inbound, letter, local, p);
    if (CopyFile(source, inbound) != 0) {
      Debug("Can't move received file %s to INCOMING\n", source.c_str());
      continue;
    }
    if (routing.printer) {
      const std::string queued = "OUTTRAY\\A" + Digits3(fax) + "P" + Digits3(p) + ".TIF";
      if (MoveFile(source, queued) != 0) Debug("Can't move received file %s to OUTTRAY\n", source.c_str());
    } else {
      dos::DeleteFile(source);
    }
  }
  record->set_received_file(inbound_first);
  return 0;
}

int MakeInboundItem(PassContext* pass, const QueueRecord& record, ListItem* item, const std::string& files,
                    int first, int last, int file_count) {
  std::string csid = record.remote_csid();
  size_t start = 0;
  while (start < csid.size() && IsBlank(csid[start])) ++start;
  csid = csid.substr(start);
  const std::string caller = csid.empty() ? "unknown CSID" : "CSID " + csid;
  const std::string recipient = pass->administrator.substr(0, kMaxRecipient);

  std::string notice = FormatText(text::kReceivedNotice, record.pages_received(), caller.c_str());
  std::string console = FormatText(text::kReceivedConsole, record.pages_received(), caller.c_str(), recipient.c_str());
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

  ShowMessage(console);
  pass::LogInbound(item->recipient(), false, item->notice_text() + "\n");
  return 0;
}

int getinbound(PassContext* pass, const QueueRecord& record, ListItem* item, int first, int file_count) {
  Verbose("getinbound: firstpage=%d, total pages=%d\n", first, file_count);
  char letter;
  int local;
  int page;
  faxnamesplit(record.received_file(), &letter, &local, &page);
  std::string files;
  int i = 0;
  for (; i < kFilesPerItem && first + i <= file_count; ++i) {
    std::string name;
    faxnamemerge(&name, letter, local, first + i);
    if (!FileExists(name)) {
      Debug("Can't find %s\n", name.c_str());
      continue;
    }
    if (!files.empty()) files += ",";
    std::string sized = "INCOMING\\" + std::to_string(dos::FileLength(name)) + ".DCX";
    // Two files of one size: the second keeps its own name.
    if (dos::RenameFile(name, sized) == 0) name = sized;
    files += name;
  }
  return MakeInboundItem(pass, record, item, files, first, first + i - 1, file_count);
}

namespace {

// One item per ten files of the fax. The board's queue no longer holds the
// fax: an item INLIST does not take is named, and the others still go.
void AnnounceFax(PassContext* pass, const QueueRecord& record, int file_count, dos::Stream* inlist) {
  for (int first = 1; first <= file_count; first += kFilesPerItem) {
    ListItem item;
    getinbound(pass, record, &item, first, file_count);
    if (inlist && !pass::AnnounceInbound(*inlist, item).ok()) {
      pass::TellAdministrator(FormatText(text::kInboundNotAnnounced, item.file_list().c_str()));
    }
    pass->next_inlist_number = static_cast<int16_t>(pass->next_inlist_number + 1);
  }
}

}  // namespace

int RouteReceivedFaxes(PassContext* pass, dos::Stream* inlist) {
  dos::StreamPtr queue = dos::Stream::Open(kReceivedQueueFile, "rb");
  if (!queue) return 0;
  QueueRecord record;
  if (ReadQueueRecord(*queue, &record) != 0) return 0;
  const pass::RouteFlags routing = pass::RouteOf(pass->incoming_fax_to);
  do {
    record.set_queue_number(kQueueReceived);
    if (record.receive_state() == kReceiveStateSkipped) continue;
    const std::string received = record.received_file();
    if (!IsBoardPageFile(received)) {
      pass::TellAdministrator("Received fax record names " + received + ", not a board page: skipped");
      continue;
    }
    // Page numbers have three digits in every page name.
    if (record.pages_received() > kMaxReceivedPages) {
      pass::TellAdministrator("Received fax record of " + received + " gives " + std::to_string(record.pages_received()) +
                        " pages: skipped");
      continue;
    }
    if (MoveRecvFile(&record, routing) != 0) continue;
    int file_count = record.pages_received();
    int in_dcx = 0;
    if (!pass->keep_tiff_pages && MakeDcx(*pass, record.received_file(), &in_dcx) == 0) {
      file_count = 1;
      DropPagesHeldByDcx(record, in_dcx);
    }
    if (ProgramStartFailed()) return -1;
    AnnounceFax(pass, record, file_count, routing.administrator ? inlist : nullptr);
  } while (ReadQueueRecord(*queue, &record) == 0);
  return 0;
}

}  // namespace faxgate::gammalink
