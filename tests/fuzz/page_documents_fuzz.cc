// The page maker's readers, as the board substitutes' converters use them:
// any bytes as text, TIFF, PCX, DCX, PNG, netpbm or a CFAX page (the first
// byte chooses). A document that is read gives at least one page, each
// whole and within the limits; one that is refused adds nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boards/pages/documents.h"
#include "boards/pages/fax_page.h"

using namespace faxgate::boards;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const DocumentKind kKinds[] = {DocumentKind::kText,   DocumentKind::kTiff, DocumentKind::kPcx,
                                        DocumentKind::kDcx,    DocumentKind::kPng,  DocumentKind::kNetpbm,
                                        DocumentKind::kCfaxPage, DocumentKind::kText};
  const DocumentKind kind = kKinds[data[0] & 7];
  const std::span<const unsigned char> bytes(data + 1, size - 1);
  TextLayout layout;
  layout.resolution = (data[0] & 8) ? Resolution::kFine : Resolution::kStandard;
  layout.lines_per_inch = (data[0] & 16) ? 8 : 6;
  layout.lines_per_page = (data[0] & 32) ? 0 : 66;
  // A graphics reference in the text names no file.
  layout.resolve_reference = [](std::string_view, std::string*) { return false; };

  // One page from before, which must stay as it was.
  std::vector<FaxPage> pages{FaxPage::White(kFaxWidth, 3, Resolution::kFine)};
  const faxgate::Result r = ReadDocumentBytes(bytes, "FUZZ", kind, layout, &pages);
  if (!r) {
    if (pages.size() != 1 || pages[0].height != 3) abort();
    // A message that says what went wrong (a text's graphics reference is
    // named as the text gives it, line breaks and all).
    if (r.what().empty()) abort();
    return 0;
  }
  if (pages.size() < 2 || pages.size() > static_cast<size_t>(kMaxDocumentPages) + 1) abort();
  for (const FaxPage& page : pages) {
    if (page.width != kFaxWidth || page.height < 0 || page.height > kMaxPageRows) abort();
    if (page.bits.size() != static_cast<size_t>(page.row_bytes()) * page.height) abort();
  }
  return 0;
}
