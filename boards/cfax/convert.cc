#include "boards/cfax/convert.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "boards/cfax/board_console.h"
#include "boards/cfax/page_set.h"
#include "boards/common/artwork.h"
#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/dospath.h"
#include "dos/resolve.h"
#include "lib/fax_paths.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::boards::cfax {

namespace {

constexpr const char kTag[] = "CONVERT";
constexpr const char kGatewayRoot[] = "\\KVS";

struct TypeSwitch {
  const char* text;
  bool sniff;  // the kind comes from the file's content
  DocumentKind kind;
  const char* refused;  // a kind without a reader: its name for the message
};

constexpr TypeSwitch kTypes[] = {
    {"/t", false, DocumentKind::kText, nullptr},
    {"/p", false, DocumentKind::kPcx, nullptr},
    {"/g", true, DocumentKind::kUnknown, nullptr},
    {"/h", false, DocumentKind::kHalo, nullptr},
    {"/m", false, DocumentKind::kUnknown, "MSP image"},
    {"/x", false, DocumentKind::kUnknown, "WSP document"},
};

const TypeSwitch* FindType(std::string_view arg) {
  for (const TypeSwitch& t : kTypes)
    if (EqualsIgnoreCase(arg, t.text)) return &t;
  return nullptr;
}

int StatusOf(const Result& r) {
  switch (r.code()) {
    case kPagesNoFont:
      return kConvertNoFont;
    case kPagesNoFile:
      return kConvertNoDocument;
    case kPagesRenderer:
      return kConvertRenderer;
    case kPagesWriteFailed:
      return kConvertWriteFailed;
    case kPagesTooLarge:
      return kConvertTooLarge;
    default:
      return kConvertBadFormat;
  }
}

// A text's graphics reference: a relative one not found in \CFAX (where
// CONVERT runs) is looked for in the gateway root. Only the gateway's own
// artwork is placed: the text may have come from any mail user.
bool ResolveReference(std::string_view reference, std::string* host) {
  std::string ref(reference);
  const bool relative =
      !ref.empty() && !dos::IsSeparator(ref[0]) && !(ref.size() > 1 && ref[1] == ':');
  if (relative && !FileExists(ref) && FileExists(std::string(kGatewayRoot) + "\\" + ref)) {
    ref = std::string(kGatewayRoot) + "\\" + ref;
  }
  return IsGatewayArtwork(ref, kGatewayRoot) && dos::ToHostPath(ref, host);
}

TextLayout LayoutFor(Resolution resolution) {
  TextLayout layout;
  layout.resolution = resolution;
  layout.lines_per_inch = 6;
  layout.lines_per_page = 66;
  layout.resolve_reference = ResolveReference;
  if (const char* font = std::getenv("FAXGATE_FONT")) layout.font_path = font;
  return layout;
}

Result ReadPages(const std::string& document, const TypeSwitch& type, Resolution resolution,
                 std::vector<FaxPage>* pages) {
  std::string host;
  if (!FileExists(document) || !dos::ToHostPath(document, &host)) {
    return Result::Error(kPagesNoFile, document + ": no such file");
  }
  if (type.refused) {
    return Result::Error(kPagesNoReader, document + ": no reader for " + type.refused + " files");
  }
  DocumentKind kind = type.sniff ? SniffFileKind(host) : type.kind;
  if (kind == DocumentKind::kUnknown) {
    return Result::Error(kPagesNoReader, document + ": format not recognised");
  }
  return ReadDocument(host, kind, LayoutFor(resolution), pages);
}

}  // namespace

int ConvertMain(std::span<char* const> args) {
  if (args.size() < 2 || args.size() > 3) {
    Complain(kTag, "usage: CONVERT document /t|/p|/g|/h|/m|/x [/s|/f]");
    return kConvertUsage;
  }
  const std::string document = args[0];
  const TypeSwitch* type = FindType(args[1]);
  if (!type) {
    Complain(kTag, std::string(args[1]) + ": unknown type switch");
    return kConvertBadFormat;
  }
  const Resolution resolution = args.size() == 3 && EqualsIgnoreCase(args[2], "/f")
                                    ? Resolution::kFine
                                    : Resolution::kStandard;
  std::vector<FaxPage> pages;
  Result r = ReadPages(document, *type, resolution, &pages);
  if (!r.ok()) return Fail(kTag, r, StatusOf(r));
  // The pass joins the pages of one call (a cover's logo and its text) by
  // their lines, so every page must have the resolution asked for.
  for (FaxPage& page : pages)
    if (page.resolution != resolution) page = ToResolution(page, resolution);
  std::string set = document;
  StripExtension(&set);
  r = WritePageSet(set, pages);
  if (!r.ok()) return Fail(kTag, r, kConvertWriteFailed);
  DeletePagesFrom(set, static_cast<unsigned>(pages.size() + 1));
  return kConvertOk;
}

}  // namespace faxgate::boards::cfax
