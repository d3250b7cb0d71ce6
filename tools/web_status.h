// What the status page shows of a site, gathered in the gateway root
// without changing anything: the transit lists' items, the trace log's
// latest entries, the print queue, the pages the remote machines received,
// and thumbnails of every page file among them.
#ifndef FAXGATE_TOOLS_WEB_STATUS_H_
#define FAXGATE_TOOLS_WEB_STATUS_H_

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace faxgate::tools {

// Thumbnails shown for one file at most; the rest are counted.
inline constexpr int kThumbnailsPerFile = 8;
// Thumbnails are the pages shrunk by this factor (216 pixels wide).
inline constexpr int kThumbnailFactor = 8;
// The larger picture a thumbnail opens is shrunk by this factor.
inline constexpr int kPageViewFactor = 2;
// Trace log entries shown, newest first.
inline constexpr int kTraceEntriesShown = 12;
// Items shown of a list, the last ones (a list may hold many thousands).
inline constexpr int kItemsShown = 200;
// How often the page reloads itself, in seconds.
inline constexpr int kRefreshSeconds = 10;

// A file the page names, and where its pictures are served: key is the
// part of the picture addresses that names it ("out/3/1" for the first
// file of OUTLIST item 3); empty when it is not a page file of this site.
struct FileRef {
  std::string name;
  std::string key;
  int pages = 0;        // pages the file holds (0 when not a page file)
  std::string problem;  // why a page file could not be read
  std::string host_path;  // where the pictures are read from (with key)
};

struct ItemRow {
  int number = 0;
  std::string recipient;
  std::string fax_number;
  int status = 0;
  int attempts_left = 0;
  std::string notice;
  std::vector<FileRef> files;
};

struct ListView {
  std::string name;       // "TRANSITLIST\OUTLIST"
  bool present = false;   // false: the list does not exist yet
  std::string problem;    // the list could not be read
  int total = 0;          // items in the list
  std::vector<ItemRow> items;  // the last kItemsShown of them
};

struct QueueFile {
  FileRef file;
  long long size = 0;
  std::string time;
};

struct RemoteView {
  std::string number;  // the remote's folder name: digits of the number dialled
  std::vector<FileRef> files;
};

struct SiteStatus {
  std::string gateway_root;  // "C:\KVS"
  std::string generated;     // local time of gathering
  ListView outlist;
  ListView inlist;
  std::vector<std::string> trace;  // newest first
  std::vector<QueueFile> print_queue;
  std::vector<RemoteView> remotes;
};

// Thumbnails of page files, kept while a file stays as it was (same size
// and time), so a reload decodes only what changed.
class PreviewCache {
 public:
  struct Entry {
    long long size = -1;
    long long mtime = -1;
    Result result;
    int pages = 0;
    std::vector<std::string> thumbnails;  // PNGs of the first pages
  };
  // The entry of a host file, read now when it is new or changed.
  const Entry& Get(const std::string& host_path);

 private:
  static constexpr size_t kMaxEntries = 2000;
  std::map<std::string, Entry> entries_;
};

// Gathers the status of the site whose gateway root is the working
// directory. Lists that do not exist are not created.
void CollectSiteStatus(PreviewCache* cache, SiteStatus* status);

// The host path of the file a picture key names, looked up afresh among
// the files the page shows; false when the key names none of them. Names
// in a key are only compared with what the site holds, never opened.
bool FindPreviewFile(std::string_view key, std::string* host_path);

// The host path of every file with pictures on the page, by its key: the
// pictures a page asks for are found here without reading the lists again.
std::map<std::string, std::string> PictureFiles(const SiteStatus& status);

// The status page: one HTML document that reloads itself.
std::string RenderStatusPage(const SiteStatus& status);

// Text for HTML: <, >, &, quotes escaped; bytes above 127 taken as Latin-1.
std::string HtmlText(std::string_view text);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_WEB_STATUS_H_
