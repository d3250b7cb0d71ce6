// Turning a document into fax pages: every kind of input the board
// converters accept, read from a host file.
//
// Text is typeset through a real font (DejaVu Sans Mono, by FreeType);
// images keep their pixels; PostScript and PDF are rendered by ghostscript,
// started as a program. A kind this system has no reader for fails with a
// one-line message naming the file and the kind, never with blank pages.
#ifndef FAXGATE_BOARDS_PAGES_DOCUMENTS_H_
#define FAXGATE_BOARDS_PAGES_DOCUMENTS_H_

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards {

// Result codes of the page maker (a Result's code()).
inline constexpr int kPagesNoFile = 1;       // input missing or unreadable
inline constexpr int kPagesDamaged = 2;      // not a sound file of its kind
inline constexpr int kPagesNoReader = 3;     // a kind this system cannot read
inline constexpr int kPagesNoFont = 4;       // the text font is missing or unusable
inline constexpr int kPagesWriteFailed = 5;  // an output file could not be written
inline constexpr int kPagesRenderer = 6;     // ghostscript missing or failed
inline constexpr int kPagesTooLarge = 7;     // a page or document beyond the limits below

// An image taller than this many rows is refused (11 fine sheets), and so
// is one of more pixels than kMaxImagePixels (a letter page at 600 dpi
// has 34 million) or wider than kMaxImageWidth.
inline constexpr int kMaxPageRows = 25000;
inline constexpr long long kMaxImagePixels = 40'000'000;
inline constexpr int kMaxImageWidth = 20000;
// Ghostscript is stopped after this many seconds on one document.
inline constexpr int kGhostscriptSeconds = 300;
// A document of more pages than this is refused.
inline constexpr int kMaxDocumentPages = 999;

enum class DocumentKind {
  kText,        // code page 437 text, form feeds, "@/file@/" graphics references
  kPcx,         // ZSoft PCX, one page
  kDcx,         // multi-page PCX
  kTiff,        // any fax TIFF (G3, G4) or plain bilevel TIFF, every directory a page
  kMacTiff,     // TIFF written on a Macintosh (big-endian): read as kTiff
  kBoardFax,    // the board's own fax file (a fax TIFF): read as kTiff
  kPostScript,  // by ghostscript
  kPdf,         // by ghostscript
  kPng,         // by libpng
  kNetpbm,      // PBM (P1, P4), PGM (P2, P5), PPM (P3, P6); the board's raster files
  kCfaxPage,    // one CFAX page file (header and line codes)
  kHalo,        // kinds without a reader: always refused
  kEpson,
  kAutoCad,
  kHpgl,
  kPcl,
  kUnknown,     // SniffKind found nothing it knows
};

// The kind's name for messages: "Halo image", "PCL printer file", ...
const char* KindName(DocumentKind kind);

// The kind the first bytes of a file show (a few hundred bytes are
// enough): the magic numbers of PCX, DCX, TIFF, PostScript, PDF, PNG,
// netpbm and CFAX page files; PCL by its escape sequences; otherwise kText
// when the bytes look like text (no NUL bytes, few control characters
// besides tab, CR, LF, FF and Ctrl-Z), else kUnknown.
DocumentKind SniffKind(std::span<const unsigned char> head);

// Reads the first bytes of a host file and sniffs them; kUnknown for a
// file that cannot be read (ReadDocument then reports why).
DocumentKind SniffFileKind(const std::string& host_path);

// How text is laid out: the font and resolution switches of the text
// converter. A page is a full A4 sheet (kStandardSheetRows or
// kFineSheetRows) with lines_per_page lines at lines_per_inch.
struct TextLayout {
  Resolution resolution = Resolution::kStandard;
  int lines_per_inch = 6;    // 6 (10 characters an inch) or 8 (12 an inch)
  int lines_per_page = 66;   // 0: one page as long as the text, no padding
  // Maps the path of a "@/path@/" graphics reference to a host path; false
  // when it cannot. Unset: the reference text is taken as a host path.
  std::function<bool(std::string_view reference, std::string* host_path)> resolve_reference;
  // The font file; empty: the DejaVu Sans Mono of the fonts-dejavu-core
  // package, found when the build was configured.
  std::string font_path;
};

// Layout rules of text pages (the board's own text converter):
// - Code page 437: box-drawing and accented characters are drawn as the
//   font's glyphs for them; NUL and other control characters draw nothing.
// - Lines end at LF, CR LF or a lone CR; Ctrl-Z ends the text.
// - A form feed starts a new page; one at the very start or the very end
//   of the text makes no white page, two in a row leave one. A page also
//   ends after lines_per_page lines.
// - Tabs expand to the next multiple of 8 columns.
// - A line longer than the columns of a page (80 at 6 lines an inch, 96 at
//   8) wraps onto the next line, as a typewriter-like fax program does:
//   nothing of the text is lost.
// - Lines start 64 pixels from the left edge; the text block of
//   lines_per_page lines is centred on the sheet.
// - "@/path@/" places the image of that file (PCX, TIFF or the first page
//   of a DCX, by its content) at the left edge from the top of the line it
//   stands on, at its own pixels; the text goes on below the image. An image
//   taller than what is left of the page starts a new page (and is cut at
//   the page's bottom when it is taller than a whole page). A reference
//   that cannot be read fails the whole document.
// - Empty text still gives one white page.
Result RenderText(std::string_view text, const TextLayout& layout, std::vector<FaxPage>* pages);

// A page handed on as soon as it is complete. The sink may take the page
// (move from it) or leave it, whose memory then serves the next page;
// an error it returns stops the work and is returned.
using PageSink = std::function<Result(FaxPage& page)>;

// RenderText, handing each page to `page_done` instead of keeping them
// all: a long text then needs the memory of one page at a time.
Result RenderTextPages(std::string_view text, const TextLayout& layout, const PageSink& page_done);

// Reads a host file of the given kind into pages, appended to *pages
// (nothing is appended on failure). Text uses the layout; every other kind
// takes its pages' resolution from the file (fine when the vertical
// resolution is above 150 dpi, standard otherwise; a CFAX page file by
// its resolution byte); an image that states no resolution (netpbm, a PCX
// with none in its header, a TIFF without the tags, a PNG without pHYs)
// and PostScript and PDF, rendered by ghostscript, take the layout's. Images are placed at the top left at their own
// pixels: cut at 1728 pixels, padded white to 1728; a page is as tall as
// its image. Grey and colour images are made black and white at half
// brightness, except PCX pages of more than one bit, which are refused as
// the DCX converter refuses them.
//
// Failure messages are one line and start with the host path: "<path>: no
// reader for Halo image files", "<path>: damaged TIFF file", ...
Result ReadDocument(const std::string& host_path, DocumentKind kind, const TextLayout& layout,
                    std::vector<FaxPage>* pages);

// Reads a CFAX page file set: base_host_path without extension; the pages
// are base.000 (when present) or base.001, then the following numbers up
// to the first missing one. No page at all is kPagesNoFile.
Result ReadCfaxSet(const std::string& base_host_path, std::vector<FaxPage>* pages);

// Reads pages from a file held in memory (what ReadDocument does after
// reading the file); name is used in messages only. PostScript and PDF are
// not read this way (ghostscript needs a file).
Result ReadDocumentBytes(std::span<const unsigned char> bytes, std::string_view name,
                         DocumentKind kind, const TextLayout& layout, std::vector<FaxPage>* pages);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_PAGES_DOCUMENTS_H_
