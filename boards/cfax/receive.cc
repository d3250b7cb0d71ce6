/*
 * Plays an incoming call from start to end. The host files are read into pages, the site's line
 * carries them as a call, and what the line reports as received, not what was read, is stored as a
 * new page set. One encoded record then goes to the receive log and, unchanged, to the board's own
 * log. The page files come before the record, so a record in the receive log names a set that was
 * already written.
 */
#include "boards/cfax/receive.h"

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "boards/cfax/board_console.h"
#include "boards/cfax/page_set.h"
#include "boards/cfax/site_root.h"
#include "boards/line/fax_line.h"
#include "boards/pages/documents.h"
#include "cfax/board_toolset.h"
#include "cfax/receive_record_format.h"
#include "dos/clock.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "lib/strutil.h"

namespace faxgate::boards::cfax {

namespace {

namespace rx = ::faxgate::cfax;

constexpr const char kTag[] = "RECEIVE";
using rx::kBoardDir;
using rx::kReceiveLog;
constexpr const char* kInLog = rx::kReceiveInLog;
// One less than the width of the record's field, so a stored id never fills it completely.
constexpr size_t kCsidChars = rx::rxrec::kCsidWidth - 1;
// Five digits after FAX make eight characters, the longest base name DOS allows.
constexpr unsigned kMaxBase = 99999;

// Mirrors the byte, lowest bit to highest: 0x41 (01000001) becomes 0x82 (10000010).
unsigned char ReversedBits(unsigned char c) {
  unsigned char r = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (c & (1u << bit)) r |= static_cast<unsigned char>(0x80u >> bit);
  return r;
}

// The base names the receive log already holds: the gateway has not
// taken those sets yet.
std::set<std::string> LoggedNames() {
  std::set<std::string> names;
  // A log that cannot be opened leaves the handle invalid; the loop is skipped and no names count
  // as taken.
  dos::UniqueHandle log(dos::OpenHandle(kReceiveLog, dos::kOpenRead));
  unsigned char record[rx::rxrec::kRecordSize];
  while (log.valid() &&
         dos::ReadHandle(log.get(), record, sizeof record) == static_cast<long>(sizeof record)) {
    // Upper case, to match the names NewBaseName builds, since the set compares exactly.
    names.insert(ToUpperAscii(rx::DecodeReceiveRecord(record).base_name));
  }
  return names;
}

// A base name of no set in \CFAX\ and of no record waiting: FAX00001 ...
bool NewBaseName(std::string* base) {
  const std::set<std::string> logged = LoggedNames();
  for (unsigned n = 1; n <= kMaxBase; ++n) {
    std::string name = FormatText("FAX%05u", n);
    // Both tests are needed: a record may still wait for a set whose files are gone, and a set may
    // remain after its record was taken. Only page 1 is looked for, as a set starts there.
    if (logged.count(name) == 0 &&
        !dos::PathExists(PageFileName(FormatText("%s\\%s", kBoardDir, name.c_str()), 1))) {
      *base = name;
      return true;
    }
  }
  return false;
}

// Appends one record whole; a short write is taken back.
Result AppendRecord(const char* path, const unsigned char* record) {
  dos::UniqueHandle log(
      dos::OpenHandle(path, dos::kOpenWrite | dos::kOpenCreate | dos::kOpenAppend));
  if (!log.valid()) return Result::Error(-1, std::string(path) + ": cannot be opened");
  // Taken before the write, as the point to cut back to. Records are read in fixed-size steps, so
  // a partial one left in place would shift every record appended after it.
  const int64_t before = dos::HandleLength(log.get());
  const long size = static_cast<long>(rx::rxrec::kRecordSize);
  if (dos::WriteHandle(log.get(), record, rx::rxrec::kRecordSize) != size) {
    if (before >= 0) dos::TruncateHandle(log.get(), before);
    return Result::Error(-1, std::string(path) + ": record not written (disk full?)");
  }
  // Closes the handle here rather than in the destructor, so that an error that shows up only on
  // closing is still reported.
  if (log.reset() != 0) return Result::Error(-1, std::string(path) + ": not written whole");
  return Result::Ok();
}

rx::ReceiveRecord RecordOf(const std::string& csid, const std::string& base, const std::string& set,
                           size_t pages) {
  const dos::LocalTime t = dos::CurrentLocalTime();
  rx::ReceiveRecord record;
  record.time = {static_cast<uint16_t>(t.hour),   static_cast<uint16_t>(t.minute),
                 static_cast<uint16_t>(t.second), static_cast<uint16_t>(t.month),
                 static_cast<uint16_t>(t.day),    static_cast<uint16_t>(t.weekday),
                 static_cast<uint16_t>(t.year)};
  record.csid = StoredCsid(csid);
  record.base_name = base;
  record.pages = static_cast<uint16_t>(pages);
  for (unsigned k = 1; k <= pages; ++k) {
    // The size is the sum of the page files as they are on disk; a length of zero or a negative
    // result adds nothing.
    int64_t length = dos::FileLength(PageFileName(set, k));
    if (length > 0) record.size += static_cast<uint32_t>(length);
  }
  record.status = 0;
  return record;
}

Result ReadHostFiles(std::span<char* const> files, std::vector<FaxPage>* pages) {
  TextLayout layout;
  layout.resolution = Resolution::kFine;
  for (const char* file : files) {
    const std::string host = file;
    // A file that cannot be read sniffs as unknown; the reader says why.
    Result r = ReadDocument(host, SniffFileKind(host), layout, pages);
    if (!r.ok()) return r;
  }
  return Result::Ok();
}

// Stores the received pages as a new set and records it in both logs.
int StorePages(const std::string& csid, const std::vector<FaxPage>& pages) {
  std::string base;
  if (!NewBaseName(&base)) {
    Complain(kTag, "no free name for a received fax in \\CFAX");
    return kReceiveNotStored;
  }
  const std::string set = FormatText("%s\\%s", kBoardDir, base.c_str());
  Result r = WritePageSet(set, pages);
  if (!r.ok()) return Fail(kTag, r, kReceiveNotStored);
  unsigned char bytes[rx::rxrec::kRecordSize];
  rx::EncodeReceiveRecord(RecordOf(csid, base, set, pages.size()), bytes);
  r = AppendRecord(kReceiveLog, bytes);
  if (!r.ok()) {
    // Without a record the set would be an orphan that also blocks its base name, so its pages are
    // removed from .001 on.
    DeletePagesFrom(set, 1);
    return Fail(kTag, r, kReceiveNotStored);
  }
  // Only the board reads its own log; the fax is received without it.
  r = AppendRecord(kInLog, bytes);
  if (!r.ok()) Complain(kTag, r.what());
  std::printf("Received %zu page(s) from %s as %s.001\n", pages.size(), csid.c_str(), set.c_str());
  return kReceiveOk;
}

}  // namespace

// Keeps printable ASCII, trims trailing spaces, cuts to the field, then reverses both the order of
// the characters and the bits in each: "AB" is stored as the bytes 0x42 0x82. The cut comes before
// the reversal, so a long id loses its end, not its beginning.
std::string StoredCsid(std::string_view readable) {
  std::string text;
  for (char c : readable)
    if (c >= 0x20 && c < 0x7F) text += c;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() > kCsidChars) text.resize(kCsidChars);
  std::string stored;
  for (auto it = text.rbegin(); it != text.rend(); ++it) {
    stored += static_cast<char>(ReversedBits(static_cast<unsigned char>(*it)));
  }
  return stored;
}

int ReceiveMain(std::span<char* const> args) {
  if (args.size() < 3 || std::string_view(args[0]) != "--csid") {
    Complain(kTag, "usage: cfax-board receive --csid TEXT FILE...");
    return kReceiveUsage;
  }
  const std::string csid = args[1];
  std::vector<FaxPage> sent;
  // The files are read before the line is opened, so an unreadable one ends the run without a
  // call.
  Result r = ReadHostFiles(args.subspan(2), &sent);
  if (!r.ok()) return Fail(kTag, r, kReceiveBadFile);

  std::unique_ptr<FaxLine> line;
  r = OpenSiteLine(SiteRoot(), &line);
  if (!r.ok()) return Fail(kTag, r, kReceiveLine);
  IncomingCall call;
  call.remote_csid = csid;
  call.pages = sent;
  ReceiveReport report;
  r = line->Receive(call, &report);
  if (!r.ok()) return Fail(kTag, r, kReceiveLine);
  if (report.pages.empty()) {
    Complain(kTag, "the call brought no page");
    return kReceiveLine;
  }
  // The id the line reports takes precedence; the one from the command line fills in when the
  // report has none.
  return StorePages(report.remote_csid.empty() ? csid : report.remote_csid, report.pages);
}

}  // namespace faxgate::boards::cfax
