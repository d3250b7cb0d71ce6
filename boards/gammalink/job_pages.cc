/*
 * Turns the source a job names into fax pages in sending order. ReadJobPages gets the file names
 * from ListPageFiles or, for a single file, from WholeFax, then has ReadPageFile append the pages
 * of one file after another. A failure comes back as a Result carrying a board status, and the
 * first one ends the reading.
 */
#include "boards/gammalink/job_pages.h"

#include "boards/common/artwork.h"

#include "boards/gammalink/board_codes.h"
#include "boards/gammalink/fax_files.h"
#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/resolve.h"
#include "dos/stream.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::boards::gamma {

namespace {

// A line of two blanks, A.TIF, a blank and a note gives A.TIF; a blank line gives an empty word.
std::string FirstWord(const std::string& line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != '\r' && line[end] != '\n') ++end;
  return line.substr(start, end - start);
}

}  // namespace

TextLayout BoardTextLayout() {
  TextLayout layout;
  // The gateway's own graphics (TOP, BOTTOM, the setup's defaults) lie in
  // the gateway root, where the board's programs run. Text that came from
  // outside must not place other files of this PC on its pages: received
  // faxes and other senders' pages least of all.
  layout.resolve_reference = [](std::string_view reference, std::string* host_path) {
    return IsGatewayArtwork(reference, ".") && dos::ToHostPath(reference, host_path);
  };
  return layout;
}

Result ListPageFiles(const std::string& list_path, std::vector<std::string>* files) {
  files->clear();
  if (!FileExists(list_path)) return Result::Error(kGclFileNotFound, "page list " + list_path + " is missing");
  dos::StreamPtr list = dos::Stream::Open(list_path, "rt");
  if (!list) return Result::Error(kGclFileUnreadable, "page list " + list_path + " cannot be opened");
  std::string line;
  char buf[512];
  while (list->GetLine(buf, sizeof buf)) {
    // A long line can arrive in pieces, so a piece without its newline is kept and extended rather
    // than taken for a path.
    line += buf;
    if (line.empty() || (line.back() != '\n' && !list->eof())) continue;
    std::string page = FirstWord(line);
    // Cleared before the empty-word test, or a blank line would stay in front of the next path and
    // hide it.
    line.clear();
    if (page.empty()) continue;
    for (const std::string& file : WholeFax(page)) {
      if (!FileExists(file)) return Result::Error(kGclFileNotFound, "page file " + file + " is missing");
      files->push_back(file);
    }
  }
  // The loop ends on a read error as well as at the end of the list, so this test keeps a partly
  // read list from passing as whole.
  if (list->error()) return Result::Error(kGclFileUnreadable, "page list " + list_path + " cannot be read");
  if (files->empty()) return Result::Error(kGclNoPages, "page list " + list_path + " names no page");
  return Result::Ok();
}

Result ReadPageFile(const std::string& path, std::vector<FaxPage>* pages) {
  std::string host;
  if (!FileExists(path) || !dos::ToHostPath(path, &host)) {
    return Result::Error(kGclFileNotFound, "page file " + path + " is missing");
  }
  DocumentKind kind = SniffFileKind(host);
  if (kind == DocumentKind::kUnknown) {
    return Result::Error(kGclFileUnreadable, "page file " + path + " is no fax page, image or text");
  }
  // Gathered apart, so that a document failing midway adds none of its pages.
  std::vector<FaxPage> read;
  Result r = ReadDocument(host, kind, BoardTextLayout(), &read);
  if (!r) return Result::Error(kGclFileUnreadable, "page file " + path + ": " + r.what());
  for (FaxPage& page : read) pages->push_back(FitToFaxWidth(page));
  return Result::Ok();
}

// On an error pages may still hold those of earlier files, so use it only after Ok.
Result ReadJobPages(const std::string& source, bool is_list, std::vector<FaxPage>* pages) {
  pages->clear();
  std::vector<std::string> files;
  if (is_list) {
    if (Result r = ListPageFiles(source, &files); !r) return r;
  } else {
    files = WholeFax(source);
  }
  for (const std::string& file : files) {
    if (Result r = ReadPageFile(file, pages); !r) return r;
  }
  if (pages->empty()) return Result::Error(kGclNoPages, "job " + source + " has no page");
  return Result::Ok();
}

}  // namespace faxgate::boards::gamma
