/*
 * Appends entries to the trace log. LogItemNotice and LogToAdmin each fill a TraceEntry and hand
 * it to writelog, which fits the texts to their widths, adds the time and prints the entry in one
 * of two layouts. The log is opened and closed for each entry, so no stream is held between calls.
 * Callers of writelog must expect their entry to be changed.
 */
#include "lib/trace_log.h"

#include <algorithm>
#include <cstdio>

#include "dos/clock.h"
#include "dos/stream.h"
#include "lib/console.h"
#include "lib/setup_store.h"
#include "lib/strutil.h"
#include "lib/timetext.h"

namespace faxgate {

namespace {

// Both layouts take the same six strings in the same order, so writelog can swap one for the
// other. The service ends in the same column in both: 10 blanks, the 6 letters of NOTICE and a
// width of 19 make 35.
constexpr const char kOrdinaryFormat[] =
    "--------------------------------------------------------------------------\n"
    "%25s   (%-8.8s)%35s\n\n %s%s\n\n %s";
constexpr const char kNoticeFormat[] =
    "--------------------------------------------------------------------------\n"
    "%25s   (%-8.8s)          NOTICE%19s\n\n %s%s\n\n %s";

// Indexed by the entry's source number, so the order must agree with the kTraceSource constants:
// mailhub is 1.
constexpr const char* kSourceTags[] = {"hdrsift", "mailhub", "xrecv", "xsend", "mailward"};

const char* SourceTag(int16_t source) {
  constexpr int kCount = static_cast<int>(sizeof kSourceTags / sizeof kSourceTags[0]);
  return source >= 0 && source < kCount ? kSourceTags[source] : "";
}

const char* DirectionLabel(const TraceEntry& entry) {
  // The direction decides first; to_admin has no effect on an entry that comes from a sender.
  if (entry.direction == kTraceFromSender) return " FROM: ";
  return entry.to_admin ? " TO ADMIN: " : " TO: ";
}

void CutTo(std::string* text, size_t width) {
  if (text->size() > width) text->resize(width);
}

// A text as the entry's text field holds it, ending in a line break: the
// break is kept even when the text has to be cut.
std::string TextWithLineBreak(std::string_view text) {
  std::string out(text);
  if (out.empty() || out.back() != '\n') {
    // One place is kept for the break: a text of 600 characters becomes 498 plus the break, 499 in
    // all.
    CutTo(&out, kTraceTextMax - 1);
    out += '\n';
  } else if (out.size() > kTraceTextMax) {
    out.resize(kTraceTextMax - 1);
    out += '\n';
  }
  return out;
}

}  // namespace

int writelog(TraceEntry* entry) {
  std::time_t now = dos::Now();

  // Opened before the entry is touched, so a failed open leaves the caller's texts as they were.
  dos::StreamPtr log = dos::Stream::Open(kTraceLogFile, "a");
  if (!log) {
    Debug("  (writelog) UNABLE TO OPEN LOG FILE\n");
    return -1;
  }

  CutTo(&entry->address, kTraceAddressMax);
  CutTo(&entry->service, kTraceServiceMax);
  // A text that ends its line still does when cut: the next entry's dashed
  // line must start a line of its own.
  if (entry->text.size() > kTraceTextMax && entry->text.back() == '\n') {
    entry->text = TextWithLineBreak(entry->text);
  }
  CutTo(&entry->text, kTraceTextMax);
  entry->service = ToUpperAscii(entry->service);

  std::string time_text = StandardTimeText(now);
  const char* format = entry->kind == kTraceNotice ? kNoticeFormat : kOrdinaryFormat;
  int written = log->Printf(format, time_text.c_str(), SourceTag(entry->source),
                            entry->service.c_str(), DirectionLabel(*entry),
                            entry->address.c_str(), entry->text.c_str());
  // Closed even after a failed print. Buffered text may fail to reach the file only now, so both
  // results are checked.
  int closed = log->Close();
  if (written < 0 || closed != 0) {
    ShowMessage("ERROR: LOG WRITE");
    return -1;
  }
  return 0;
}

int LogItemNotice(const ListItem& item) {
  TraceEntry entry;
  entry.kind = kTraceOrdinary;
  entry.direction = kTraceFromSender;
  entry.source = kTraceSourceMailhub;
  entry.to_admin = 0;
  entry.address = item.sender();  // writelog cuts it to the field
  entry.service = item.service();
  std::string text = item.notice_text();
  // Leaves room for the break added next, so writelog has nothing more to cut. The later exchange
  // of '|' is one character for one and keeps the length.
  CutTo(&text, kTraceTextMax - 1);
  entry.text = text + "\n";
  std::replace(entry.text.begin(), entry.text.end(), '|', '\n');
  return writelog(&entry);
}

int LogToAdmin(std::string_view service, std::string_view text) {
  TraceEntry entry;
  entry.kind = kTraceOrdinary;
  entry.direction = kTraceToRecipient;
  entry.source = kTraceSourceMailhub;
  entry.to_admin = 1;
  std::string administrator;
  if (GetAdministrator(&administrator) == 0) entry.address = administrator;
  entry.service = std::string(service);
  entry.text = TextWithLineBreak(text);
  return writelog(&entry);
}

}  // namespace faxgate
