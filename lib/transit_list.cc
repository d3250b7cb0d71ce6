#include "lib/transit_list.h"

#include <cstdio>
#include <string>

#include "dos/curdir.h"
#include "dos/dospath.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/trace_log.h"

namespace faxgate {

namespace {

constexpr const char kWriteErrorMessage[] = "  (WriteList) - Error: writing record on list.\n";

// The path the messages name and the files are opened by: the current
// directory, a backslash and the list name ("C:\KVS\TRANSITLIST\OUTLIST").
// A name that is already absolute, or a current directory that cannot be
// read, leaves the name as it is.
std::string ListPath(std::string_view name) {
  std::string path(name);
  bool absolute = (!name.empty() && dos::IsSeparator(name[0])) ||
                  (name.size() >= 2 && name[1] == ':');
  std::string full;
  if (absolute || !dos::CurrentDosDirectory(&full)) return path;
  if (full.back() != '\\') full += '\\';
  return full + path;
}

// Puts a new header into the stream; with `flush` it goes to the file at
// once, so that a full disk shows here. The replacement list keeps it in the
// buffer instead: its items then reach the file in whole aligned blocks,
// which the disk takes faster, and a failure shows at the first block.
bool WriteHeader(dos::Stream& list, bool flush) {
  ListHeader header = MakeListHeader();
  if (list.Write(header.data(), header.size()) != header.size()) return false;
  return !flush || list.Flush() == 0;
}

// A list write lost data: said always, and noted in the trace log for the
// administrator, since the pass must keep the old list.
void ReportWriteError(std::string_view service) {
  std::string_view line = kWriteErrorMessage;
  line.remove_suffix(1);  // the line break ShowLine adds
  ShowLine(line);
  std::fflush(stdout);
  LogToAdmin(service, kWriteErrorMessage);
}

// The length of the whole header and items at the start of a list file of
// the given length: a header cut short counts as no list at all.
int64_t WholeListLength(int64_t length) {
  constexpr int64_t kHeader = static_cast<int64_t>(kListHeaderSize);
  constexpr int64_t kItem = static_cast<int64_t>(kListItemSize);
  if (length < kHeader) return 0;
  return kHeader + (length - kHeader) / kItem * kItem;
}

// Creates a missing list with its header; the stream then reads from behind
// the header, so it yields no items.
// The header is written beside the list and put in place whole: a list cut
// in its header would be a bad list for every later run.
dos::StreamPtr CreateList(const std::string& path) {
  const std::string fresh = path + ".NEW";
  dos::StreamPtr created = dos::Stream::Open(fresh, "wb");
  if (!created) {
    Debug("  (OpenList) - Error: opening new list %s.\n", path.c_str());
    return nullptr;
  }
  bool ok = WriteHeader(*created, true);
  if (created->Close() != 0) ok = false;
  if (!ok || dos::ReplaceFile(fresh, path) != 0) {
    dos::DeleteFile(fresh);
    Debug("  (OpenList) - Error: writing header in new list %s.\n", path.c_str());
    return nullptr;
  }
  dos::StreamPtr list = dos::Stream::Open(path, "rb");
  if (!list || list->Seek(static_cast<int64_t>(kListHeaderSize), SEEK_SET) != 0) {
    Debug("  (OpenList) - Error: opening new list %s.\n", path.c_str());
    return nullptr;
  }
  Debug("  (OpenList) - New list %s created.\n", path.c_str());
  return list;
}

}  // namespace

dos::StreamPtr OpenList(std::string_view name) {
  std::string path = ListPath(name);
  dos::StreamPtr list = dos::Stream::Open(path, "rb");
  if (!list) {
    // Only a list that is not there is made anew; one that is there but
    // cannot be opened is left alone.
    if (dos::LastErrorKind() == dos::ErrorKind::kNotFound && !dos::PathExists(path)) return CreateList(path);
    Debug("  (OpenList) - Error: opening list %s.\n", path.c_str());
    return nullptr;
  }
  if (list->Length() > 0) {
    ListHeader header;
    if (list->Read(header.data(), header.size()) != header.size()) {
      ShowMessagef("Gateway Error: Bad Header file %s", path.c_str());
      list->Close();
      Debug("  (OpenList) - Error: opening list %s.\n", path.c_str());
      return nullptr;
    }
  }
  return list;
}

dos::StreamPtr AppendList(std::string_view name) {
  std::string path = ListPath(name);
  dos::StreamPtr list = dos::Stream::Open(path, "ab");
  int64_t length = list ? list->Length() : -1;
  // An append that was cut short (a full disk, a crash) leaves part of an
  // item, or of the header, that no reader can read; items appended behind
  // it would all be read out of step, so they go where it began.
  int64_t whole = WholeListLength(length);
  if (length < 0 || (whole != length && dos::TruncateHandle(list->handle(), whole) != 0)) {
    Debug("  (AppendList) - Error: opening list %s.\n", path.c_str());
    return nullptr;
  }
  if (whole == 0) {
    if (!WriteHeader(*list, true)) {
      // The list stays as empty as it was, not with part of a header.
      dos::TruncateHandle(list->handle(), 0);
      list->Close();
      Debug("  (AppendList) - Error: writing list header %s.\n", std::string(name).c_str());
      return nullptr;
    }
    Debug("  (AppendList) - New list %s created.\n", path.c_str());
  }
  return list;
}

dos::StreamPtr OpenNewList(std::string_view name) {
  std::string path = ListPath(name) + ".TMP";
  dos::StreamPtr list = dos::Stream::Open(path, "wb");
  if (!list) {
    Debug("  (OpenNewList) - Error: opening new list %s.\n", path.c_str());
    return nullptr;
  }
  if (!WriteHeader(*list, false)) {
    list->Close();
    Debug("  (OpenList) - Error: writing header in new list %s.\n", path.c_str());
    return nullptr;
  }
  return list;
}

int ReplaceList(std::string_view name) {
  std::string path = ListPath(name);
  return dos::ReplaceFile(path + ".TMP", path) == 0 ? 0 : -1;
}

int ReadList(dos::Stream& list, ListItem* item) {
  return list.Read(item->bytes.data(), item->bytes.size()) == item->bytes.size() ? 0 : -1;
}

int WriteList(dos::Stream& list, const ListItem& item) {
  // A stream that already lost data cannot take more items: the file would
  // lack the lost ones.
  if (!list.error() && list.Write(item.bytes.data(), item.bytes.size()) == item.bytes.size() &&
      !list.error()) {
    return 0;
  }
  ReportWriteError(item.service());
  return -1;
}

int CloseList(dos::StreamPtr list) {
  if (!list) return -1;
  // An error flagged before closing was met, and reported, by WriteList.
  bool reported = list->error();
  if (list->Close() == 0) return 0;
  if (!reported) ReportWriteError("");
  return -1;
}

int NextItemNumber(std::string_view name) {
  dos::StreamPtr list = OpenList(name);
  if (!list) return 1;
  ListItem item;
  bool any = false;
  int last = 0;
  while (ReadList(*list, &item) == 0) {
    last = item.item_number();
    any = true;
  }
  list->Close();
  return any ? last + 1 : 1;
}

}  // namespace faxgate
