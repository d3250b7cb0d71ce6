// Turning an attached file (or a page the gateway adds) into board page
// files: the converter is chosen by the file's extension and its command
// line built from the fax options. DCX files are split into PCX pages first.
#ifndef FAXGATE_GAMMALINK_ATTACHMENT_CONVERSION_H_
#define FAXGATE_GAMMALINK_ATTACHMENT_CONVERSION_H_

#include <string>
#include <string_view>

#include "gammalink/pass_context.h"

namespace faxgate::gammalink {

enum class FileKind {
  kText,
  kPcl,
  kHalo,
  kDcx,
  kTiff,
  kMacTiff,
  kPcx,
  kRasterStandard,
  kRasterFine,
  kBoardFax,
  kPostScript,
  kEpson,
  kAutoCad,
  kHpgl,
};

// The kind of a file by the extension of its name, ignoring case; any other
// extension, or none, is text.
FileKind KindOfFile(std::string_view path);

// Who wrote the file: a mail user's text must not carry graphics
// references into the board's plain text copy; the gateway's own texts do.
enum class FileOrigin { kMailUser, kGateway };

// Font 9 is the logo and banner font; mode 0 is fine, 1 standard
// resolution.
inline constexpr int kLogoFont = 9;

// Converts source into the page files that begin with target (a name
// ending in P001.TIF). 0 on success, the converter's non-zero status, -1
// when the converter is missing or a DCX file cannot be split or holds no
// page, 30002 when a plain copy failed.
int ConvertAttachment(const PassContext& pass, std::string_view source, std::string_view target,
                      int font, int mode, FileOrigin origin = FileOrigin::kMailUser);

// Splits a DCX file into PCX files named as target with the page number in
// the last three characters of the name and ".PCX". The number of pages
// written, or -1 when the file cannot be opened, is no DCX file, has a
// table that is not sound (more than 999 pages, offsets that do not
// increase or point past its end) or a page cannot be copied whole.
int ExtractDcxPages(std::string_view dcx, std::string_view target);

// The target with the last three characters of its name replaced by page
// (three digits) and the given extension.
std::string PageFileName(std::string_view target, int page, std::string_view extension);

}  // namespace faxgate::gammalink

#endif  // FAXGATE_GAMMALINK_ATTACHMENT_CONVERSION_H_
