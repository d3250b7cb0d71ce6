/*
 * Finds out what a host path holds and reads its pages with the matching boards reader. Detection
 * tries the path as a file and sniffs its content; only when it cannot be read does it look for a
 * CFAX set of that base name. Reading runs the same detection first, so both agree on the kind.
 */
#include "tools/view_pages.h"

#include "boards/pages/documents.h"
#include "dos/host_file.h"
#include "dos/syserror.h"

namespace faxgate::tools {

namespace {

using boards::DocumentKind;

// True when a host file can be read. Reading stops after its first block:
// with a limit of 0 bytes any file that has bytes is "too long".
bool Readable(const std::string& host_path) {
  // An empty file fits the limit and passes by the first test.
  std::string head;
  return dos::ReadHostFile(host_path, 0, &head) == 0 ||
         dos::LastErrorKind() == dos::ErrorKind::kTooLarge;
}

// The first page file of a CFAX set, as the converter looks for it.
bool HasCfaxSet(const std::string& base) {
  return Readable(base + ".000") || Readable(base + ".001");
}

// Folds the sniffed kinds into the ones told apart here; a kind with no case of its own becomes
// kUnknown.
PageFileKind KindOfDocument(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kDcx: return PageFileKind::kDcx;
    case DocumentKind::kPcx: return PageFileKind::kPcx;
    case DocumentKind::kCfaxPage: return PageFileKind::kCfaxPage;
    case DocumentKind::kTiff:
    case DocumentKind::kMacTiff:
    case DocumentKind::kBoardFax: return PageFileKind::kTiff;
    default: return PageFileKind::kUnknown;
  }
}

}  // namespace

const char* PageFileKindName(PageFileKind kind) {
  switch (kind) {
    case PageFileKind::kDcx: return "DCX";
    case PageFileKind::kPcx: return "PCX";
    case PageFileKind::kCfaxPage: return "CFAX page";
    case PageFileKind::kCfaxSet: return "CFAX set";
    case PageFileKind::kTiff: return "TIFF";
    default: return "unknown";
  }
}

PageFileKind DetectPageFile(const std::string& host_path) {
  // A file of the exact name wins: with both FAX1 and FAX1.001 present, FAX1 is sniffed and the
  // set is not looked at.
  if (!Readable(host_path))
    return HasCfaxSet(host_path) ? PageFileKind::kCfaxSet : PageFileKind::kUnknown;
  return KindOfDocument(boards::SniffFileKind(host_path));
}

Result ReadPageFile(const std::string& host_path, std::vector<boards::FaxPage>* pages) {
  // Emptied first, so that pages of an earlier call do not remain when detection fails.
  pages->clear();
  const PageFileKind kind = DetectPageFile(host_path);
  if (kind == PageFileKind::kCfaxSet) return boards::ReadCfaxSet(host_path, pages);
  if (kind == PageFileKind::kUnknown) {
    // kUnknown stands for an unreadable path as well as for unfit content, so the path is tried
    // again to choose the message.
    if (!Readable(host_path) && !HasCfaxSet(host_path))
      return Result::Error(boards::kPagesNoFile,
                           host_path + ": no such file, nor a CFAX set of that base name");
    return Result::Error(boards::kPagesNoReader,
                         host_path + ": not a DCX, PCX, CFAX page or fax TIFF file");
  }
  const DocumentKind as = kind == PageFileKind::kDcx   ? DocumentKind::kDcx
                          : kind == PageFileKind::kPcx ? DocumentKind::kPcx
                          : kind == PageFileKind::kCfaxPage ? DocumentKind::kCfaxPage
                                                            : DocumentKind::kTiff;
  // The text layout only fills its place: no text kind can reach this call.
  return boards::ReadDocument(host_path, as, boards::TextLayout{}, pages);
}

}  // namespace faxgate::tools
