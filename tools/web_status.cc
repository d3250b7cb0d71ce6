/*
 * Gathers a snapshot of the site into a SiteStatus and turns it into one HTML page.
 * CollectSiteStatus reads the two fax lists, the trace log, the print queue and the remote
 * folders, and asks the PreviewCache for page counts; RenderStatusPage then works from that
 * snapshot alone. Each file with pictures carries a key such as out/12/1, queue/NAME or
 * remote/NUMBER/NAME, which goes into the picture links. FindPreviewFile takes the same keys apart
 * again, so a key format has to change in both places. OUTTRAY is a relative name, so the current
 * DOS directory must be the gateway's root during collection and lookup.
 */
#include "tools/web_status.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "boards/pages/fax_page.h"
#include "dos/clock.h"
#include "dos/dirsearch.h"
#include "dos/drives.h"
#include "dos/fileops.h"
#include "dos/host_dirs.h"
#include "dos/resolve.h"
#include "dos/stream.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"
#include "lib/trace_log.h"
#include "lib/transit_list.h"
#include "tools/list_tool.h"
#include "tools/view_pages.h"
#include "tools/view_png.h"

namespace faxgate::tools {

namespace {

constexpr const char kPrintQueue[] = "OUTTRAY";
constexpr const char kRemoteFolder[] = "\\REMOTE";
// The part of the trace log read for its latest entries.
constexpr int64_t kTraceTail = 64 * 1024;
// Files shown of one remote machine, the newest.
constexpr size_t kRemoteFilesShown = 30;
// The line end belongs to the rule, so the text after a match starts on the entry's own first
// line.
constexpr std::string_view kTraceRule =
    "--------------------------------------------------------------------------\n";

std::string TimeText(std::time_t t) {
  dos::LocalTime lt = dos::ToLocalTime(t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", lt.year, lt.month, lt.day,
                lt.hour, lt.minute, lt.second);
  return buf;
}

// Calls fn with every item of a list that exists, in order; a missing
// list is not made.
template <class Fn>
void ForEachItem(const char* list, ListView* view, Fn fn) {
  // view may be null, as ItemFile passes it when it only wants the items. present is set before
  // the list is opened, so a list that exists but cannot be opened shows its problem instead of
  // counting as missing.
  if (view) view->name = list;
  if (!FileExists(list)) return;
  if (view) view->present = true;
  dos::StreamPtr in = OpenList(list);
  if (!in) {
    if (view) view->problem = "the list cannot be read";
    return;
  }
  // One item is reused for the whole list, so fn must copy whatever it keeps.
  ListItem item;
  while (ReadList(*in, &item) == 0) fn(item);
}

// The host path of a DOS path on the site's own drive; empty otherwise.
std::string SiteHostPath(std::string_view dos_path) {
  // An empty result means no preview: DescribeFile then drops the key, and FindPreviewFile reports
  // the file as not found.
  if (dos::DriveOfPath(dos_path) != dos::CurrentDrive()) return "";
  std::string host;
  return dos::ToHostPath(dos_path, &host) ? host : "";
}

// The ordinary files of a site folder (a DOS path), oldest first.
std::vector<dos::FoundFile> FolderFiles(const std::string& folder) {
  std::vector<dos::FoundFile> found;
  dos::FindFiles(folder + "\\*.*", dos::kAttrNormal, &found);
  return found;
}

// The remote machines' folders by number: the search's oldest-first order
// would follow their last calls and move them about from one look to the next.
std::vector<dos::FoundFile> RemoteFolders() {
  std::vector<dos::FoundFile> found, folders;
  dos::FindFiles(std::string(kRemoteFolder) + "\\*.*", dos::kAttrDirectory, &found);
  for (dos::FoundFile& f : found)
    if (f.directory && f.name != "." && f.name != "..") folders.push_back(f);
  std::sort(folders.begin(), folders.end(),
            [](const dos::FoundFile& a, const dos::FoundFile& b) { return a.name < b.name; });
  return folders;
}

std::vector<dos::FoundFile> NewestFiles(const std::string& folder, size_t keep) {
  std::vector<dos::FoundFile> files = FolderFiles(folder);
  // Relies on the oldest-first order of FolderFiles: with 42 files and keep at 30, the first 12
  // go.
  if (files.size() > keep) files.erase(files.begin(), files.end() - static_cast<long>(keep));
  return files;
}

// Fills in what the page shows of a file from its pictures.
void DescribeFile(PreviewCache* cache, const std::string& host_path, FileRef* ref) {
  // Expects ref->key to be filled in already and clears it when there is nothing to show, so a key
  // left standing means that pages and host_path are valid. A file of no known page kind is no
  // problem, only a name without pictures; one that fails to read also gets its problem text.
  if (host_path.empty() || DetectPageFile(host_path) == PageFileKind::kUnknown) {
    ref->key.clear();
    return;
  }
  // The reference is used up before the next Get, which may empty the cache and leave it dangling.
  const PreviewCache::Entry& e = cache->Get(host_path);
  if (!e.result.ok()) {
    ref->problem = e.result.what();
    ref->key.clear();
    return;
  }
  ref->pages = e.pages;
  ref->host_path = host_path;
}

void CollectList(PreviewCache* cache, const char* list, const char* tag, ListView* view) {
  // Holds only the last kItemsShown items while total counts them all, so a long list costs little
  // memory and previews are made only for the rows shown.
  std::deque<ListItem> last;
  ForEachItem(list, view, [&](const ListItem& item) {
    ++view->total;
    last.push_back(item);
    if (last.size() > static_cast<size_t>(kItemsShown)) last.pop_front();
  });
  for (const ListItem& item : last) {
    ItemRow row;
    row.number = item.item_number();
    row.recipient = item.recipient();
    row.fax_number = item.fax_number();
    row.status = item.status();
    row.attempts_left = item.attempts_left();
    row.notice = item.notice_text();
    std::vector<std::string> files = SplitFileList(item.file_list());
    for (size_t k = 0; k < files.size(); ++k) {
      FileRef ref;
      ref.name = files[k];
      // The second file of outbound item 12 becomes out/12/2. Files without a preview are counted
      // too, because ItemFile indexes the same complete file list.
      ref.key = std::string(tag) + "/" + std::to_string(row.number) + "/" + std::to_string(k + 1);
      DescribeFile(cache, SiteHostPath(files[k]), &ref);
      row.files.push_back(std::move(ref));
    }
    view->items.push_back(std::move(row));
  }
}

// The latest entries of the trace log, newest first.
std::vector<std::string> LatestTraceEntries() {
  std::vector<std::string> entries;
  dos::StreamPtr log = dos::Stream::Open(kTraceLogFile, "rt");
  if (!log) return entries;
  int64_t length = log->Length();
  // The jump may land in the middle of an entry. Its remainder stands before the first rule found
  // below and is therefore dropped.
  if (length > kTraceTail) log->Seek(length - kTraceTail, SEEK_SET);
  std::string text;
  char buf[8192];
  for (size_t n; (n = log->Read(buf, sizeof buf)) > 0;) text.append(buf, n);
  log->Close();
  size_t pos = text.find(kTraceRule);
  while (pos != std::string::npos) {
    size_t start = pos + kTraceRule.size();
    size_t next = text.find(kTraceRule, start);
    // An entry runs from the end of its rule to the next rule. The last one has no next rule, and
    // npos as the length takes the rest of the text.
    entries.push_back(text.substr(start, next == std::string::npos ? next : next - start));
    pos = next;
  }
  std::vector<std::string> newest;
  // i is one more than the index it reads, so the unsigned counter can stop at 0 without wrapping.
  for (size_t i = entries.size(); i > 0 && newest.size() < kTraceEntriesShown; --i)
    newest.push_back(entries[i - 1]);
  return newest;
}

bool ParseNumber(std::string_view s, int* value) {
  // Six digits give at most 999999, which fits an int without an overflow check.
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Empty parts are kept, so the number of parts is the number of slashes plus one: "out//1" gives
// three, and ParseNumber then refuses the empty middle one.
std::vector<std::string_view> SplitKey(std::string_view key) {
  std::vector<std::string_view> parts;
  while (true) {
    size_t slash = key.find('/');
    parts.push_back(key.substr(0, slash));
    if (slash == std::string_view::npos) break;
    key.remove_prefix(slash + 1);
  }
  return parts;
}

// The host path of the file_index-th file of the item numbered number.
std::string ItemFile(const char* list, int number, int file_index) {
  std::string found;
  bool seen = false;
  ForEachItem(list, nullptr, [&](const ListItem& item) {
    // ForEachItem cannot be stopped early, so seen makes the rest of the list pass without effect.
    // If a number occurs twice, the first item decides, even when it has no such file.
    if (seen || item.item_number() != number) return;
    seen = true;
    std::vector<std::string> files = SplitFileList(item.file_list());
    if (file_index >= 1 && static_cast<size_t>(file_index) <= files.size())
      found = SiteHostPath(files[static_cast<size_t>(file_index - 1)]);
  });
  return found;
}

// The host path of the entry of a site folder whose name is exactly name.
std::string FolderEntry(const std::vector<dos::FoundFile>& entries, const std::string& folder,
                        std::string_view name) {
  // The wanted name is only compared; the path is built from the name in the listing. A name with
  // a path in it matches no entry and gives an empty result.
  for (const dos::FoundFile& f : entries)
    if (f.name == name) return SiteHostPath(folder + "\\" + f.name);
  return "";
}

void AppendHtml(std::string* out, std::string_view text) { *out += HtmlText(text); }

// A notice with its lines as the list tool shows them.
std::string NoticeHtml(std::string_view notice) {
  const std::vector<std::string> lines = NoticeLines(notice);
  std::string out;
  // Each line is escaped before the breaks are put between them; escaping the joined text would
  // show <br> as text.
  for (size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "<br>" : "") + HtmlText(lines[i]);
  return out;
}

void RenderFile(const FileRef& f, std::string* out) {
  *out += "<div class=\"file\"><span class=\"name\">";
  AppendHtml(out, f.name);
  *out += "</span>";
  if (!f.problem.empty()) {
    *out += " <span class=\"problem\">";
    AppendHtml(out, f.problem);
    *out += "</span>";
  }
  if (f.pages > 0) {
    *out += " <span class=\"pages\">" + std::to_string(f.pages) +
            (f.pages == 1 ? " page" : " pages") + "</span><div class=\"thumbs\">";
    // Pages past this limit are only counted, as "+N more": Get makes no thumbnails for them. Page
    // numbers in the links start at 1.
    const int shown = f.pages < kThumbnailsPerFile ? f.pages : kThumbnailsPerFile;
    for (int p = 1; p <= shown; ++p) {
      const std::string page = std::to_string(p);
      *out += "<a href=\"/page/" + HtmlText(f.key) + "/" + page + ".png\"><img src=\"/thumb/" +
              HtmlText(f.key) + "/" + page + ".png\" alt=\"";
      AppendHtml(out, f.name);
      *out += " page " + page + "\" title=\"page " + page + "\"></a>";
    }
    if (f.pages > shown)
      *out += "<span class=\"more\">+" + std::to_string(f.pages - shown) + " more</span>";
    *out += "</div>";
  }
  *out += "</div>";
}

void RenderList(const ListView& list, const char* id, const char* title, std::string* out) {
  *out += "<section id=\"" + std::string(id) + "\"><h2>" + title + " <small>";
  AppendHtml(out, list.name);
  *out += "</small></h2>";
  // A missing list and an empty one end here or below with their own text and no table. A problem
  // does not end the section, so a list that could not be opened shows both its problem and "No
  // items".
  if (!list.present) {
    *out += "<p class=\"empty\">The list does not exist yet.</p></section>";
    return;
  }
  if (!list.problem.empty()) {
    *out += "<p class=\"problem\">";
    AppendHtml(out, list.problem);
    *out += "</p>";
  }
  if (list.items.empty()) {
    *out += "<p class=\"empty\">No items.</p></section>";
    return;
  }
  if (list.total > static_cast<int>(list.items.size()))
    *out += "<p class=\"more\">The last " + std::to_string(list.items.size()) + " of " +
            std::to_string(list.total) + " items.</p>";
  *out += "<table><thead><tr><th>No.</th><th>Recipient</th><th>Fax number</th><th>Status</th>"
          "<th>Attempts left</th><th>Notice</th><th>Files</th></tr></thead><tbody>";
  for (const ItemRow& row : list.items) {
    const std::string n = std::to_string(row.number);
    // The name also goes into the cell's class, so the .status- rules in kStyle must be spelled as
    // StatusName gives them.
    const char* status = StatusName(row.status);
    *out += "<tr id=\"" + std::string(id) + "-" + n + "\"><td class=\"number\">" + n + "</td><td>";
    AppendHtml(out, row.recipient);
    *out += "</td><td>";
    AppendHtml(out, row.fax_number);
    *out += "</td><td class=\"status status-" + std::string(status) + "\">" + status +
            "</td><td class=\"attempts\">" + std::to_string(row.attempts_left) +
            "</td><td class=\"notice\">" + NoticeHtml(row.notice) + "</td><td class=\"files\">";
    for (const FileRef& f : row.files) RenderFile(f, out);
    *out += "</td></tr>";
  }
  *out += "</tbody></table></section>";
}

constexpr const char kStyle[] =
    "body{font-family:sans-serif;margin:1em 2em;color:#222}"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}h2 small{color:#777;font-weight:normal}"
    "table{border-collapse:collapse;width:100%}th,td{border:1px solid #ccc;padding:4px 6px;"
    "vertical-align:top;text-align:left}th{background:#f3f3f3}"
    ".status-sent{color:#176b17;font-weight:bold}.status-rejected{color:#a31515;font-weight:bold}"
    ".status-pending{color:#8a6d00}.status-submitted{color:#1c4f9c}"
    ".thumbs{display:flex;flex-wrap:wrap;gap:4px;margin-top:2px}"
    ".thumbs img{border:1px solid #999;background:#fff;width:108px;height:auto}"
    "td.files{min-width:240px}.calls{display:flex;flex-wrap:wrap;gap:16px}h3{font-size:1em}"
    ".file{margin-bottom:4px}.name{font-family:monospace}.pages,.more{color:#555}"
    ".problem{color:#a31515}.empty{color:#777}"
    "pre{background:#f7f7f7;border:1px solid #ddd;padding:6px;white-space:pre-wrap;margin:4px 0}";

// The stamp of a page file, or of a CFAX set named by its base name (no
// file of that name): its page files' sizes summed and their latest time,
// so a page added, changed or taken away is seen. size stays -1 when there
// is nothing to stamp.
void PageFileStamp(const std::string& host_path, long long* size, long long* mtime) {
  // A file with exactly this name wins; only without one are the numbered page files tried.
  if (dos::HostFileStamp(host_path, size, mtime) == 0) return;
  *size = -1;
  *mtime = -1;
  char ext[8];
  for (int k = 0; k <= 999; ++k) {
    std::snprintf(ext, sizeof ext, ".%03d", k);
    long long page_size = 0, page_time = 0;
    if (dos::HostFileStamp(host_path + ext, &page_size, &page_time) != 0) {
      // The set ends at the first gap after that. Pages .001 of 100 bytes and .002 of 200 bytes
      // give a size of 101 + 201 = 302.
      if (k == 0) continue;  // a set starts at .000 or .001
      break;
    }
    *size = (*size < 0 ? 0 : *size) + page_size + 1;  // + 1: a page of no bytes counts
    if (page_time > *mtime) *mtime = page_time;
  }
}

}  // namespace

const PreviewCache::Entry& PreviewCache::Get(const std::string& host_path) {
  long long size = -1, mtime = -1;
  // The stamp is taken before the file is read, so a change made during the reading gives a
  // different stamp at the next Get and the file is read again.
  PageFileStamp(host_path, &size, &mtime);
  // Files leave the site (printed, cleaned up); their entries go too, all
  // at once now and then, so a server that runs for months stays small.
  if (entries_.size() >= kMaxEntries && !entries_.count(host_path)) entries_.clear();
  // Makes an empty entry for a new path. The reference returned stays good only until a later Get
  // clears the cache or refills this entry.
  Entry& e = entries_[host_path];
  // A failed reading is kept under its stamp as well and is not tried again until the file
  // changes. A size of -1 matches nothing, so a path with no file is looked at anew each time.
  if (e.size == size && e.mtime == mtime && size >= 0) return e;
  // Drops the old thumbnails first; the loop below appends, and pictures of the earlier contents
  // would otherwise stay in front.
  e = Entry();
  e.size = size;
  e.mtime = mtime;
  std::vector<boards::FaxPage> pages;
  e.result = ReadPageFile(host_path, &pages);
  if (!e.result.ok()) return e;
  e.pages = static_cast<int>(pages.size());
  // e.pages counts the whole file, but only its first kThumbnailsPerFile pages are reduced and
  // kept as PNG.
  for (size_t i = 0; i < pages.size() && i < static_cast<size_t>(kThumbnailsPerFile); ++i) {
    std::string png;
    Result made = EncodeGreyPng(ReducePage(pages[i], kThumbnailFactor), &png);
    if (!made.ok()) {
      // The thumbnails made so far remain, but the failed result makes DescribeFile show the file
      // as a problem without pictures.
      e.result = made;
      break;
    }
    e.thumbnails.push_back(std::move(png));
  }
  return e;
}

// Starts from an empty status, so nothing of an earlier snapshot survives. The cache is the only
// thing carried from one call to the next, and it spares unchanged files a new reading.
void CollectSiteStatus(PreviewCache* cache, SiteStatus* status) {
  *status = SiteStatus();
  dos::AbsoluteDosPath(".", &status->gateway_root);
  status->generated = TimeText(dos::Now());
  CollectList(cache, kOutList, "out", &status->outlist);
  CollectList(cache, kInList, "in", &status->inlist);
  status->trace = LatestTraceEntries();
  for (const dos::FoundFile& f : FolderFiles(kPrintQueue)) {
    QueueFile q;
    q.file.name = f.name;
    q.file.key = "queue/" + f.name;
    q.size = f.size;
    q.time = TimeText(f.time);
    // Comes after the key is set, since it may clear it. A queued file without pictures still gets
    // its row, unlike the files of a remote machine below.
    DescribeFile(cache, SiteHostPath(std::string(kPrintQueue) + "\\" + f.name), &q.file);
    status->print_queue.push_back(std::move(q));
  }
  for (const dos::FoundFile& folder : RemoteFolders()) {
    RemoteView remote;
    remote.number = folder.name;
    const std::string dir = std::string(kRemoteFolder) + "\\" + folder.name;
    for (const dos::FoundFile& f : NewestFiles(dir, kRemoteFilesShown)) {
      FileRef ref;
      ref.name = f.name;
      ref.key = "remote/" + folder.name + "/" + f.name;
      DescribeFile(cache, SiteHostPath(dir + "\\" + f.name), &ref);
      // The line's own call counts and log are no pages of a call.
      if (ref.pages > 0 || !ref.problem.empty()) remote.files.push_back(std::move(ref));
    }
    status->remotes.push_back(std::move(remote));
  }
}

// Maps the key of every picture file in the snapshot to its host path. Files that DescribeFile
// found unreadable or without pages of a known kind lack a key or a path and are left out.
std::map<std::string, std::string> PictureFiles(const SiteStatus& status) {
  std::map<std::string, std::string> files;
  auto note = [&](const FileRef& f) {
    if (!f.key.empty() && !f.host_path.empty()) files[f.key] = f.host_path;
  };
  for (const ListView* list : {&status.outlist, &status.inlist})
    for (const ItemRow& row : list->items)
      for (const FileRef& f : row.files) note(f);
  for (const QueueFile& q : status.print_queue) note(q.file);
  for (const RemoteView& r : status.remotes)
    for (const FileRef& f : r.files) note(f);
  return files;
}

// Looks the key up in the lists and folders as they are now, not in an earlier snapshot, so a file
// that has since gone is not found. An unknown key gives false and leaves host_path alone.
bool FindPreviewFile(std::string_view key, std::string* host_path) {
  std::vector<std::string_view> parts = SplitKey(key);
  int number = 0, file = 0;
  std::string found;
  if (parts.size() == 3 && (parts[0] == "out" || parts[0] == "in") &&
      ParseNumber(parts[1], &number) && ParseNumber(parts[2], &file)) {
    found = ItemFile(parts[0] == "out" ? kOutList : kInList, number, file);
  } else if (parts.size() == 2 && parts[0] == "queue") {
    found = FolderEntry(FolderFiles(kPrintQueue), kPrintQueue, parts[1]);
  } else if (parts.size() == 3 && parts[0] == "remote") {
    for (const dos::FoundFile& folder : RemoteFolders()) {
      if (folder.name != parts[1]) continue;
      const std::string dir = std::string(kRemoteFolder) + "\\" + folder.name;
      // The same limit as in CollectSiteStatus: a file pushed out of the newest kRemoteFilesShown
      // by later ones is no longer found by its key.
      found = FolderEntry(NewestFiles(dir, kRemoteFilesShown), dir, parts[2]);
    }
  }
  if (found.empty()) return false;
  *host_path = found;
  return true;
}

std::string HtmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The bytes must be unsigned: as a signed char, those from 0x80 up would be negative and pass
  // the test for ASCII.
  for (unsigned char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (c < 0x80) {
          out += static_cast<char>(c);
        } else {
          // Takes the byte as a Latin-1 character and writes it as two bytes of UTF-8, the charset
          // the page declares: 0xE4 becomes 0xC3 0xA4. Text that is UTF-8 already would be encoded
          // twice.
          out += static_cast<char>(0xC0 | (c >> 6));
          out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
  }
  return out;
}

// Reads no files and changes nothing. Text taken from the site goes through HtmlText, here or in
// the Render functions, before it joins the markup.
std::string RenderStatusPage(const SiteStatus& s) {
  std::string out =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"refresh\" content=\"" + std::to_string(kRefreshSeconds) + "\">"
      "<title>faxgate " + HtmlText(s.gateway_root) + "</title><style>" + kStyle +
      "</style></head><body><h1>faxgate site <code>" + HtmlText(s.gateway_root) +
      "</code></h1><p class=\"generated\">As of " + HtmlText(s.generated) +
      "; this page reloads itself every " + std::to_string(kRefreshSeconds) +
      " seconds. It only shows the site: nothing here changes it.</p>";
  RenderList(s.outlist, "outlist", "Outbound faxes", &out);
  RenderList(s.inlist, "inlist", "Inbound faxes", &out);

  // The folder names in this and the later headings are fixed text and do not follow the constants
  // used for the search.
  out += "<section id=\"printqueue\"><h2>Print queue <small>OUTTRAY\\</small></h2>";
  if (s.print_queue.empty()) out += "<p class=\"empty\">Nothing waits to be printed.</p>";
  else {
    out += "<table><thead><tr><th>File</th><th>Bytes</th><th>Queued</th></tr></thead><tbody>";
    for (const QueueFile& q : s.print_queue) {
      out += "<tr><td>";
      RenderFile(q.file, &out);
      out += "</td><td>" + std::to_string(q.size) + "</td><td>" + HtmlText(q.time) + "</td></tr>";
    }
    out += "</tbody></table>";
  }
  out += "</section><section id=\"remotes\"><h2>Received by the remote machines "
         "<small>\\REMOTE\\</small></h2>";
  if (s.remotes.empty()) out += "<p class=\"empty\">No remote machine has received a fax.</p>";
  for (const RemoteView& r : s.remotes) {
    out += "<div class=\"remote\"><h3>" + HtmlText(r.number) + "</h3><div class=\"calls\">";
    for (const FileRef& f : r.files) RenderFile(f, &out);
    out += "</div></div>";
  }
  out += "</section><section id=\"trace\"><h2>Trace log, latest first <small>LOG\\TRACE.LOG"
         "</small></h2>";
  if (s.trace.empty()) out += "<p class=\"empty\">The trace log is empty.</p>";
  // The entries arrive newest first and already limited in number, so they are written in the
  // order given; <pre> keeps their line breaks.
  for (const std::string& entry : s.trace) out += "<pre>" + HtmlText(entry) + "</pre>";
  out += "</section></body></html>\n";
  return out;
}

}  // namespace faxgate::tools
