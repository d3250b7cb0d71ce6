// Text pages: code page 437 typeset in DejaVu Sans Mono through FreeType.
//
// Each character's glyph is rendered once per font size and resolution, as
// a one-bit bitmap, and kept; a page is then only copies of those bitmaps
// into its rows. The character cells are whole pixels (20 across at 10
// characters an inch, 17 at 12), and the lines stand at their exact
// position for the lines per inch, rounded to a row.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "boards/pages/page_raster.h"

namespace faxgate::boards {

namespace {

#ifndef FAXGATE_TEXT_FONT
#define FAXGATE_TEXT_FONT ""
#endif

// Unicode of the code page 437 characters 0x80 to 0xFF.
constexpr std::array<uint16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr int kLeftMargin = 64;
constexpr int kTabStop = 8;

// One character's bitmap: rows of up to 64 pixels, leftmost in the top bit.
struct Glyph {
  int left = 0;  // from the cell's left edge
  int top = 0;   // rows above the baseline
  std::vector<uint64_t> rows;
};

// The glyphs of one font at one size and resolution.
struct GlyphSet {
  int cell = 0;      // pixels a character advances
  int columns = 0;   // characters a line holds
  double pitch = 0;  // rows a line advances
  int ascent = 0;    // rows from a line's top to its baseline
  std::array<Glyph, 256> glyphs;
};

struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary() {
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  }
  ~FtLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};

Glyph RenderGlyph(FT_Face face, unsigned code_point) {
  Glyph g;
  if (FT_Load_Char(face, code_point, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0)
    return g;
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO) return g;
  g.left = face->glyph->bitmap_left;
  g.top = face->glyph->bitmap_top;
  // Wider glyphs do not arise at these sizes; a row keeps 56 pixels.
  const int width = std::min<int>(static_cast<int>(bm.width), 56);
  for (unsigned r = 0; r < bm.rows; ++r) {
    const unsigned char* src = bm.buffer + static_cast<long>(r) * bm.pitch;
    uint64_t bits = 0;
    for (int b = 0; b < (width + 7) / 8; ++b) bits |= uint64_t{src[b]} << (56 - 8 * b);
    bits &= ~(~uint64_t{0} >> width);
    g.rows.push_back(bits);
  }
  return g;
}

Result LoadGlyphSet(const std::string& font, int lines_per_inch, Resolution res, GlyphSet* set) {
  static FtLibrary library;
  if (!library.lib) return Result::Error(kPagesNoFont, "the font library cannot start");
  FT_Face face = nullptr;
  if (font.empty() || FT_New_Face(library.lib, font.c_str(), 0, &face) != 0)
    return Result::Error(kPagesNoFont, (font.empty() ? std::string("text font") : font) +
                                           ": text font missing or unusable");
  // 10 characters an inch at 6 lines, 12 at 8 (the compressed face):
  // DejaVu Sans Mono advances 0.6 em, so the em is 12 or 10 points.
  const bool compressed = lines_per_inch >= 8;
  const int points = compressed ? 10 : 12;
  const int vdpi = LinesPerInch(res);
  FT_Set_Char_Size(face, 0, points * 64, 204, static_cast<FT_UInt>(vdpi));
  set->cell = compressed ? 17 : 20;
  set->columns = compressed ? 96 : 80;
  set->pitch = static_cast<double>(vdpi) / lines_per_inch;
  const double asc = static_cast<double>(face->size->metrics.ascender) / 64.0;
  const double desc = -static_cast<double>(face->size->metrics.descender) / 64.0;
  set->ascent = static_cast<int>(set->pitch * asc / (asc + desc) + 0.5);
  for (int c = 0x21; c < 0x100; ++c) {
    if (c == 0x7F) continue;
    const unsigned cp = c < 0x80 ? static_cast<unsigned>(c) : kCp437High[static_cast<size_t>(c - 0x80)];
    set->glyphs[static_cast<size_t>(c)] = RenderGlyph(face, cp);
  }
  FT_Done_Face(face);
  return Result::Ok();
}

// Glyph sets are made once per font, lines per inch and resolution.
Result GetGlyphSet(const std::string& font, int lines_per_inch, Resolution res,
                   std::shared_ptr<const GlyphSet>* out) {
  static std::mutex mu;
  static std::map<std::tuple<std::string, int, Resolution>, std::shared_ptr<const GlyphSet>> cache;
  std::lock_guard<std::mutex> lock(mu);
  auto key = std::make_tuple(font, lines_per_inch, res);
  if (auto it = cache.find(key); it != cache.end()) {
    *out = it->second;
    return Result::Ok();
  }
  auto set = std::make_shared<GlyphSet>();
  if (Result r = LoadGlyphSet(font, lines_per_inch, res, set.get()); !r) return r;
  cache[key] = set;
  *out = set;
  return Result::Ok();
}

// Lays text out line by line onto pages that are made when something is
// first put on them, and hands each page on as soon as it is complete. The
// page's memory then serves the next page, unless the sink took it.
class Typesetter {
 public:
  Typesetter(const GlyphSet& glyphs, const TextLayout& layout, const PageSink& sink)
      : g_(glyphs), layout_(layout), sink_(sink) {
    sheet_rows_ = layout.resolution == Resolution::kFine ? kFineSheetRows : kStandardSheetRows;
    const int text_rows = static_cast<int>(layout.lines_per_page * g_.pitch + 0.5);
    if (layout.lines_per_page > 0) {
      page_rows_ = std::max(sheet_rows_, text_rows);
      top_ = (page_rows_ - text_rows) / 2;
    }
  }

  void Char(unsigned char c) {
    if (c == '\t') {
      column_ = (column_ / kTabStop + 1) * kTabStop;
      if (column_ >= g_.columns) Wrap();
      return;
    }
    if (c < 0x20 || c == 0x7F) return;
    if (column_ >= g_.columns) Wrap();
    if (c != ' ' && c != 0xFF) Draw(g_.glyphs[c]);
    ++column_;
  }

  void NewLine() {
    ++line_;
    column_ = 0;
  }

  void FormFeed() {
    // One at the very start, before anything, makes no white page.
    if (made_ == 0 && !open_) return;
    if (!open_) OpenPage();
    ClosePage();
    line_ = 0;
    column_ = 0;
  }

  // An image at the left edge from the top of the current line; the text
  // goes on at the first line below it.
  void Image(const FaxPage& source) {
    const FaxPage image = ToResolution(source, layout_.resolution);
    Place();
    int y = LineTop(line_);
    if (layout_.lines_per_page > 0 && y + image.height > page_rows_ && line_ > 0) {
      ClosePage();
      line_ = 0;
      Place();
      y = LineTop(0);
    }
    FaxPage& page = page_;
    const int rows = layout_.lines_per_page > 0 ? std::min(image.height, page_rows_ - y) : image.height;
    Grow(y + rows);
    const size_t bytes = static_cast<size_t>(std::min(image.row_bytes(), page.row_bytes()));
    for (int r = 0; r < rows; ++r) std::memcpy(page.row(y + r), image.row(r), bytes);
    while (LineTop(line_) < y + image.height) ++line_;
    column_ = 0;
  }

  void Finish() {
    if (open_) ClosePage();
    if (made_ == 0) {
      OpenPage();
      ClosePage();
    }
  }

  // The sink's error, or too many pages: the text is not typeset further.
  const Result& status() const { return status_; }

 private:
  int LineTop(int line) const { return top_ + static_cast<int>(line * g_.pitch + 0.5); }

  // A line too long for the page goes on at the start of the next.
  void Wrap() { NewLine(); }

  // Makes sure the current line is on an open page.
  void Place() {
    if (layout_.lines_per_page > 0) {
      while (line_ >= layout_.lines_per_page) {
        if (!open_) OpenPage();
        ClosePage();
        line_ -= layout_.lines_per_page;
      }
    }
    if (!open_) OpenPage();
  }

  void OpenPage() {
    const size_t bytes = static_cast<size_t>(kFaxWidth / 8) * static_cast<size_t>(page_rows_);
    page_.width = kFaxWidth;
    page_.height = page_rows_;
    page_.resolution = layout_.resolution;
    page_.bits.assign(bytes, 0);
    open_ = true;
    ++made_;
  }

  // A page holds at least one line, also when nothing was put on it.
  void ClosePage() {
    if (page_.height == 0) Grow(LineTop(1));
    open_ = false;
    if (!status_.ok()) return;
    if (made_ > kMaxDocumentPages) {
      status_ = Result::Error(kPagesTooLarge,
                              "text of more than " + std::to_string(kMaxDocumentPages) + " pages");
      return;
    }
    status_ = sink_(page_);
  }

  // An endless page (no lines per page) grows to hold what is put on it.
  void Grow(int rows) {
    FaxPage& page = page_;
    if (rows <= page.height) return;
    page.height = rows;
    page.bits.resize(static_cast<size_t>(page.row_bytes()) * static_cast<size_t>(rows), 0);
  }

  void Draw(const Glyph& glyph) {
    Place();
    FaxPage& page = page_;
    const int baseline = LineTop(line_) + g_.ascent;
    if (layout_.lines_per_page == 0) Grow(LineTop(line_ + 1));
    const int x = kLeftMargin + column_ * g_.cell + glyph.left;
    if (x < 0) return;
    const int row_bytes = page.row_bytes();
    const int shift = x & 7;
    const int byte = x >> 3;
    const int top = baseline - glyph.top;
    const int first = std::max(0, -top);
    const int last = std::min(static_cast<int>(glyph.rows.size()), page.height - top);
    if (first >= last) return;
    unsigned char* p = page.row(top + first) + byte;
    // A glyph row is at most 56 pixels wide (cells of 20), so after the
    // shift it fits the eight bytes from x's byte.
    if (byte + 8 <= row_bytes) {
      for (int r = first; r < last; ++r, p += row_bytes) {
        uint64_t bits = glyph.rows[static_cast<size_t>(r)] >> shift;
        if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
        uint64_t word;
        std::memcpy(&word, p, 8);
        word |= bits;
        std::memcpy(p, &word, 8);
      }
      return;
    }
    for (int r = first; r < last; ++r, p += row_bytes) {
      const uint64_t bits = glyph.rows[static_cast<size_t>(r)] >> shift;
      for (int k = 0; byte + k < row_bytes && k < 8; ++k)
        p[k] = static_cast<unsigned char>(p[k] | (bits >> (56 - 8 * k)));
    }
  }

  const GlyphSet& g_;
  const TextLayout& layout_;
  const PageSink& sink_;
  FaxPage page_;  // the open page
  Result status_;
  int sheet_rows_ = 0;
  int page_rows_ = 0;  // 0: the page grows with its text
  int top_ = 0;
  int line_ = 0;
  int column_ = 0;
  bool open_ = false;
  int made_ = 0;
};

// The first page of the image a graphics reference names.
Result ReferencedImage(std::string_view reference, const TextLayout& layout, FaxPage* image) {
  std::string host(reference);
  if (layout.resolve_reference && !layout.resolve_reference(reference, &host))
    return Result::Error(kPagesNoFile, std::string(reference) + ": graphics file cannot be found");
  std::string bytes;
  if (Result r = ReadWholeFile(host, &bytes); !r) return r;
  const DocumentKind kind = SniffKind(AsBytes(bytes));
  if (kind != DocumentKind::kPcx && kind != DocumentKind::kDcx && kind != DocumentKind::kTiff)
    return Result::Error(kPagesDamaged, host + ": graphics file is not a PCX, DCX or TIFF image");
  std::vector<FaxPage> pages;
  if (Result r = ReadDocumentBytes(AsBytes(bytes), host, kind, layout, &pages); !r) return r;
  *image = std::move(pages.front());
  return Result::Ok();
}

}  // namespace

Result RenderTextPages(std::string_view text, const TextLayout& layout, const PageSink& page_done) {
  std::shared_ptr<const GlyphSet> glyphs;
  const std::string font = layout.font_path.empty() ? std::string(FAXGATE_TEXT_FONT) : layout.font_path;
  const int lpi = layout.lines_per_inch >= 8 ? 8 : 6;
  if (Result r = GetGlyphSet(font, lpi, layout.resolution, &glyphs); !r) return r;
  if (layout.lines_per_page < 0)
    return Result::Error(kPagesDamaged, "a text page cannot have " +
                                            std::to_string(layout.lines_per_page) + " lines");
  TextLayout fixed = layout;
  fixed.lines_per_inch = lpi;
  Typesetter ts(*glyphs, fixed, page_done);
  for (size_t i = 0; i < text.size() && ts.status().ok(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1A) break;
    if (c == '\n') {
      ts.NewLine();
    } else if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ts.NewLine();
    } else if (c == '\f') {
      ts.FormFeed();
    } else if (c == '@' && i + 1 < text.size() && text[i + 1] == '/') {
      const size_t end = text.find("@/", i + 2);
      if (end == std::string_view::npos) {
        ts.Char(c);
        continue;
      }
      FaxPage image;
      if (Result r = ReferencedImage(text.substr(i + 2, end - i - 2), fixed, &image); !r) return r;
      ts.Image(image);
      i = end + 1;
      // The line end after a reference belongs to it.
      if (i + 1 < text.size() && text[i + 1] == '\r') ++i;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      ts.Char(c);
    }
  }
  if (ts.status().ok()) ts.Finish();
  return ts.status();
}

Result RenderText(std::string_view text, const TextLayout& layout, std::vector<FaxPage>* pages) {
  std::vector<FaxPage> made;
  Result r = RenderTextPages(text, layout, [&made](FaxPage& page) {
    made.push_back(std::move(page));
    return Result::Ok();
  });
  if (!r) return r;
  for (auto& p : made) pages->push_back(std::move(p));
  return Result::Ok();
}

}  // namespace faxgate::boards
