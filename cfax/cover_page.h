// The cover page of an outbound fax: a short text page (recipient, sender,
// numbers, date, page count) below an optional logo, built as the job's
// first page file and brought to a length of 11 inches; and the two edits
// on CFAX page files it takes.
#ifndef FAXGATE_CFAX_COVER_PAGE_H_
#define FAXGATE_CFAX_COVER_PAGE_H_

#include <string>
#include <string_view>

#include "cfax/gateway_pass.h"
#include "lib/list_format.h"

namespace faxgate::cfax {

// The cover step's own failure: the page files could not be made, joined,
// moved or fitted.
inline constexpr int kCoverFailed = 50;

inline constexpr const char kCoverText[] = "COVER.DOC";
inline constexpr const char kFitWorkFile[] = "TMP~CVR.$$$";

// Builds the cover page at destination (OUTGOING\<n>.001) for a job of
// pages pages, cover included. 0, a conversion error, or kCoverFailed.
int MakeCoverFile(const PassContext& pass, const ListItem& item, std::string_view destination,
                  int pages);

// The logo and banner files of a cover page number: the setup's names (or
// LOGO.PCX and BANNER.TXT), LOGO<p>.PCX and BANNER<p>.TXT above 1, each
// falling back to LOGO.PCX or BANNER.TXT when missing, and empty when that
// is missing too.
void CoverFiles(int cover, std::string* top, std::string* bottom);

// The sender's name for the cover: the text between the first "(" and the
// ")" after it when that is at least 2 characters, else the whole sender;
// at most 63 characters.
std::string FromName(std::string_view sender);

// Adds the second page file's lines after the first one's, in the first
// file (whose header stays). 0, or -1.
int APPENDFAX(std::string_view first, std::string_view second);

// Pads the page file with white lines, or cuts it, to the length given,
// counted in lines of its own resolution (98 or 196 lines per inch). 0, or
// -1 with the page file unchanged.
int FixPageLength(std::string_view path, int inches, int eighths);

}  // namespace faxgate::cfax

#endif  // FAXGATE_CFAX_COVER_PAGE_H_
