/*
 * Each call turns the set's DOS path into a host path once and hands it to the page maker's reader
 * or writer, while deletion works on the DOS names of the single page files.
 */
#include "boards/cfax/page_set.h"

#include <cstdio>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/fileops.h"
#include "dos/resolve.h"
#include "lib/fileutil.h"

namespace faxgate::boards::cfax {

namespace {

// The caller picks the error code, so the same bad path counts as a missing file when reading and
// as a failed write when writing.
Result HostSet(std::string_view set, int code, std::string* host) {
  if (dos::ToHostPath(set, host)) return Result::Ok();
  return Result::Error(code, std::string(set) + ": not a path of this site");
}

}  // namespace

std::string PageFileName(std::string_view set, unsigned k) {
  char ext[16];
  // Three digits are a minimum: page 7 gives .007, page 1000 gives .1000.
  std::snprintf(ext, sizeof ext, ".%03u", k);
  return std::string(set) + ext;
}

Result ReadPageSet(std::string_view set, std::vector<FaxPage>* pages) {
  std::string host;
  Result r = HostSet(set, kPagesNoFile, &host);
  if (r.ok()) r = ReadCfaxSet(host, pages);
  return r;
}

Result WritePageSet(std::string_view set, std::span<const FaxPage> pages) {
  std::string host;
  Result r = HostSet(set, kPagesWriteFailed, &host);
  if (r.ok()) r = WriteCfaxSet(host, pages);
  if (!r.ok()) {
    for (unsigned k = 1; k <= pages.size(); ++k) dos::DeleteFile(PageFileName(set, k));
  }
  return r;
}

void DeletePagesFrom(std::string_view set, unsigned first) {
  for (unsigned k = first; FileExists(PageFileName(set, k)); ++k) {
    if (dos::DeleteFile(PageFileName(set, k)) != 0) break;
  }
}

}  // namespace faxgate::boards::cfax
