// Fax pages to and from files: fax TIFF (class F, G3 or G4), PCX, CFAX
// page files, PDF for printing, PNG for looking at; and the resolution
// change between standard and fine pages.
//
// Every writer makes its file whole and then puts it in place, so a reader
// or a crash never sees half a file; a failed write leaves no file behind
// and keeps an older file of that name as it was.
#ifndef FAXGATE_BOARDS_PAGES_PAGE_FILES_H_
#define FAXGATE_BOARDS_PAGES_PAGE_FILES_H_

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards {

enum class FaxCoding {
  kG3,  // T.4 one-dimensional (modified Huffman), an EOL before every row
  kG4,  // T.6
};

// Writes the pages as one TIFF class F file, one directory a page:
// bilevel, min-is-white, 204 dpi across and 98 or 196 down as each page's
// resolution says, the page number tags set. Pages must be 1728 wide
// (FitToFaxWidth makes them so); the codes are our own, written raw.
Result WriteFaxTiff(const std::string& host_path, std::span<const FaxPage> pages, FaxCoding coding);

// A fax TIFF file made page by page, for pages that come one at a time
// (RenderTextPages): each page is coded as it is added and only its codes
// are kept; Finish writes the file as WriteFaxTiff does.
class FaxTiffWriter {
 public:
  FaxTiffWriter(std::string host_path, FaxCoding coding);

  // Codes a 1728-pixel page; an error names the page.
  Result Add(const FaxPage& page);
  // Writes the file of the pages added; an error when there are none.
  Result Finish();

 private:
  struct CodedPage {
    int height = 0;
    Resolution resolution = Resolution::kStandard;
    std::vector<unsigned char> codes;
  };
  std::string host_path_;
  FaxCoding coding_;
  std::vector<CodedPage> pages_;
  std::vector<unsigned char> scratch_;  // the codes of the page being added
};

// Reads every directory of a TIFF file (any compression libtiff decodes,
// bilevel or not) as pages, appended to *pages, with the placing rules of
// ReadDocument: top left, cut or padded to 1728, resolution from the tags.
Result ReadFaxTiff(const std::string& host_path, std::vector<FaxPage>* pages);

// Writes one page as a one-bit PCX file, 1728 wide, its resolution in the
// header (204 x 98 or 204 x 196), through the converter's PCX writer.
Result WritePcx(const std::string& host_path, const FaxPage& page);

// Writes one page as a CFAX page file: lines of the converter's codec, the
// header's resolution byte 0 standard or 2 fine.
Result WriteCfaxPage(const std::string& host_path, const FaxPage& page);

// Writes pages as the CFAX file set base.001, base.002, ... (three-digit
// extensions; more than 999 pages are refused before anything is
// written). Page files of the set beyond the new last page are left alone.
Result WriteCfaxSet(const std::string& base_host_path, std::span<const FaxPage> pages);

// Writes the pages as one PDF for printing: each page a G4 image at its
// own resolution, so a printed page has the sheet's size.
Result WritePdf(const std::string& host_path, std::span<const FaxPage> pages);

// Writes one page as a one-bit greyscale PNG (black ink on white) with its
// resolution recorded; a standard page has its rows doubled first, so it
// looks right on a screen.
Result WritePng(const std::string& host_path, const FaxPage& page);

// The page at the other resolution: standard to fine doubles each row;
// fine to standard keeps a row that is black where either of each pair of
// rows is (so thin lines stay). The same resolution returns a copy.
FaxPage ToResolution(const FaxPage& page, Resolution resolution);

// The page 1728 wide: a wider page is cut to its leftmost 1728 pixels, a
// narrower one padded white on the right.
FaxPage FitToFaxWidth(const FaxPage& page);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_PAGES_PAGE_FILES_H_
