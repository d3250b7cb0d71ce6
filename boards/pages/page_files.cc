// Pages to PCX and CFAX page files (through the converter's codec
// library), to PDF (G4 images in a small PDF of our own) and to PNG; the
// resolution and width changes.
#include "boards/pages/page_files.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "boards/pages/ccitt_codec.h"
#include "boards/pages/documents.h"
#include "boards/pages/page_raster.h"
#include "flipset/cfax_file.h"
#include "flipset/pcx_file.h"

namespace faxgate::boards {

namespace {

constexpr int kIoBuffer = 64 * 1024;

std::string_view AsText(const std::vector<unsigned char>& v) {
  return {reinterpret_cast<const char*>(v.data()), v.size()};
}

// The page's rows as a pixmap of 1728-pixel rows.
flipset::pixmap FaxRows(FaxPage* page) {
  // The pixmap is handed a span over page->bits, so the page has to outlive it and keep its size
  // while the codec reads.
  return flipset::pixmap{page->width, page->height, page->row_bytes(), 1, 1,
                         std::span<unsigned char>(page->bits)};
}

// Runs before any change of width: FitToFaxWidth turns every width into 1728, so a zero or
// oversized width would no longer show afterwards.
Result CheckPage(const std::string& host_path, const FaxPage& page) {
  if (page.height <= 0 || page.height > kMaxPageRows || page.width <= 0 || page.width > kMaxImageWidth)
    return Result::Error(kPagesWriteFailed, host_path + ": a page of " + std::to_string(page.width) +
                                                " x " + std::to_string(page.height) +
                                                " pixels cannot be written");
  return Result::Ok();
}

Result CfaxPageBytes(const std::string& host_path, const FaxPage& page, std::vector<unsigned char>* out) {
  if (Result r = CheckPage(host_path, page); !r) return r;
  FaxPage fitted = FitToFaxWidth(page);
  std::vector<unsigned char> buffer(kIoBuffer);
  flipset::cfxfile cfx{};
  // The codec keeps only this pointer, so buffer has to live until CloseCFXFile.
  cfx.wbuffer = buffer.data();
  cfx.wbufsize = kIoBuffer;
  cfx.header.resolution = page.resolution == Resolution::kFine ? flipset::kCfxFine : flipset::kCfxStandard;
  if (!flipset::OpenCFXSink(&cfx, out))
    return Result::Error(kPagesWriteFailed, host_path + ": out of memory");
  const flipset::pixmap pm = FaxRows(&fitted);
  // Fewer rows written than the page has counts as failure. The outcome is kept rather than
  // returned at once, and the close stands first in the next condition, so the codec is closed
  // even after a short write.
  const bool written = flipset::WriteCFXLines(&cfx, pm) == pm.height;
  if (flipset::CloseCFXFile(&cfx) != 0 || !written)
    return Result::Error(kPagesWriteFailed, host_path + ": out of memory");
  return Result::Ok();
}

}  // namespace

FaxPage FitToFaxWidth(const FaxPage& page) {
  if (page.width == kFaxWidth) return page;
  FaxPage fitted = FaxPage::White(kFaxWidth, page.height, page.resolution);
  // PutBitRow does the cutting and padding: a 2000-pixel row loses its last 272 pixels, a
  // 1600-pixel row leaves the last 128 of the white row untouched.
  for (int y = 0; y < page.height; ++y) PutBitRow(&fitted, y, page.row(y), page.width);
  return fitted;
}

FaxPage ToResolution(const FaxPage& page, Resolution resolution) {
  if (page.resolution == resolution) return page;
  // The width does not change here, so source and result rows have the same byte count and can be
  // copied whole.
  const size_t rb = static_cast<size_t>(page.row_bytes());
  if (resolution == Resolution::kFine) {
    FaxPage fine = FaxPage::White(page.width, page.height * 2, resolution);
    for (int y = 0; y < page.height; ++y) {
      std::memcpy(fine.row(2 * y), page.row(y), rb);
      std::memcpy(fine.row(2 * y + 1), page.row(y), rb);
    }
    return fine;
  }
  // Rounds up so that an odd last row is kept: 5 rows become 3, the third made from row 4 alone.
  FaxPage standard = FaxPage::White(page.width, (page.height + 1) / 2, resolution);
  for (int y = 0; y < standard.height; ++y) {
    unsigned char* out = standard.row(y);
    const unsigned char* a = page.row(2 * y);
    std::memcpy(out, a, rb);
    if (2 * y + 1 < page.height) {
      const unsigned char* b = page.row(2 * y + 1);
      for (size_t i = 0; i < rb; ++i) out[i] = static_cast<unsigned char>(out[i] | b[i]);
    }
  }
  return standard;
}

Result WritePcx(const std::string& host_path, const FaxPage& page) {
  if (Result r = CheckPage(host_path, page); !r) return r;
  FaxPage fitted = FitToFaxWidth(page);
  std::vector<unsigned char> buffer(kIoBuffer), file;
  flipset::pcxfile pcx{};
  pcx.wbuffer = buffer.data();
  pcx.wbufsize = kIoBuffer;
  pcx.header.winminx = 0;
  pcx.header.winminy = 0;
  pcx.header.winmaxx = kFaxWidth - 1;
  pcx.header.horires = 204;
  pcx.header.vertres = static_cast<int16_t>(LinesPerInch(page.resolution));
  if (!flipset::OpenPCXSink(&pcx, &file))
    return Result::Error(kPagesWriteFailed, host_path + ": out of memory");
  const flipset::pixmap pm = FaxRows(&fitted);
  const bool written = flipset::WritePCXLines(&pcx, pm) == pm.height;
  if (flipset::ClosePCXFile(&pcx) != 0 || !written)
    return Result::Error(kPagesWriteFailed, host_path + ": out of memory");
  return WriteWholeFile(host_path, AsText(file));
}

Result WriteCfaxPage(const std::string& host_path, const FaxPage& page) {
  std::vector<unsigned char> file;
  if (Result r = CfaxPageBytes(host_path, page, &file); !r) return r;
  return WriteWholeFile(host_path, AsText(file));
}

Result WriteCfaxSet(const std::string& base_host_path, std::span<const FaxPage> pages) {
  if (pages.empty() || pages.size() > 999)
    return Result::Error(kPagesWriteFailed, base_host_path + ": a page file set holds 1 to 999 pages, not " +
                                                std::to_string(pages.size()));
  for (size_t k = 0; k < pages.size(); ++k) {
    char ext[8];
    // The set starts at .001, hence k + 1; index 998 gives .999, the last that three digits hold.
    std::snprintf(ext, sizeof ext, ".%03d", static_cast<int>(k + 1));
    // The first failure ends the set; the files of the pages before it are already in place and
    // stay there.
    if (Result r = WriteCfaxPage(base_host_path + ext, pages[k]); !r) return r;
  }
  return Result::Ok();
}

// Builds the whole PDF in one string, since the cross-reference table needs each object's byte
// offset. Objects are numbered in the order they are begun: 1 the catalog, 2 the page tree, then
// page, content stream and image for each page. Page index k has 3 + 3k, 4 + 3k and 5 + 3k, so the
// second page has 6, 7 and 8. References are written from these formulas, so adding or moving an
// object means changing them too.
Result WritePdf(const std::string& host_path, std::span<const FaxPage> pages) {
  if (pages.empty()) return Result::Error(kPagesWriteFailed, host_path + ": no pages to write");
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;  // of objects 1, 2, ...
  auto begin_object = [&]() {
    // The offset is taken before the object's own text is added; the new size of offsets is then
    // the object's number.
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n";
  };
  const size_t n = pages.size();
  begin_object();
  pdf += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  begin_object();
  pdf += "<< /Type /Pages /Count " + std::to_string(n) + " /Kids [";
  for (size_t k = 0; k < n; ++k) pdf += " " + std::to_string(3 + 3 * k) + " 0 R";
  pdf += " ] >>\nendobj\n";
  std::vector<unsigned char> codes;
  for (size_t k = 0; k < n; ++k) {
    const FaxPage& page = pages[k];
    if (Result r = CheckPage(host_path, page); !r) return r;
    char box[128];
    // Pixels to points: 1728 across gives 609.88, and 1078 rows at 98 an inch or 2156 at 196 both
    // give 792.00, so resolution does not alter the printed size.
    const double w = page.width * 72.0 / 204.0;
    const double h = page.height * 72.0 / LinesPerInch(page.resolution);
    // As a cm matrix this stretches the image's unit square over the whole MediaBox.
    std::snprintf(box, sizeof box, "%.2f 0 0 %.2f 0 0", w, h);
    begin_object();
    char media[96];
    std::snprintf(media, sizeof media, "[0 0 %.2f %.2f]", w, h);
    pdf += "<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(media) +
           " /Resources << /XObject << /Im0 " + std::to_string(5 + 3 * k) + " 0 R >> >> /Contents " +
           std::to_string(4 + 3 * k) + " 0 R >>\nendobj\n";
    const std::string content = "q " + std::string(box) + " cm /Im0 Do Q\n";
    begin_object();
    pdf += "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
           "endstream\nendobj\n";
    codes.clear();
    EncodeG4(page, &codes);
    begin_object();
    // No /BlackIs1 is given, so the filter decodes black as 0, which is also black in DeviceGray;
    // /K -1 selects G4, to match EncodeG4.
    pdf += "<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
           std::to_string(page.height) +
           " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
           "/Columns " + std::to_string(page.width) + " /Rows " + std::to_string(page.height) +
           " >> /Length " + std::to_string(codes.size()) + " >>\nstream\n";
    pdf += AsText(codes);
    pdf += "\nendstream\nendobj\n";
  }
  const size_t xref = pdf.size();
  // Object 0 heads the free list, hence one entry more than offsets holds.
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[24];
    // Each entry has to be exactly 20 bytes, the space before the newline included, because
    // readers find an entry by its number.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return WriteWholeFile(host_path, pdf);
}

namespace {

// libpng hands over the file in pieces, in order; the io pointer is the vector EncodePng gave to
// png_set_write_fn.
void PngToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Needed though it does nothing: given no flush function, libpng would use its own, which takes
// the io pointer for a FILE.
void PngNoFlush(png_structp) {}

// Encodes a page whose bits are already inverted for PNG (0 = black);
// false when libpng fails.
bool EncodePng(const FaxPage& page, std::vector<unsigned char>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // A libpng error jumps back to here with a non-zero value, so this has to come before the calls
  // that can fail. png and info are not assigned after it, which keeps their values defined for
  // the clean-up.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, PngToVector, PngNoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // 204 dots an inch across, 196 down, in dots per metre.
  png_set_pHYs(png, info, 8031, 7717, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < page.height; ++y)
    png_write_row(png, const_cast<png_bytep>(page.row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Result WritePng(const std::string& host_path, const FaxPage& page) {
  // The height limit applies to the page as given; a standard page then has twice its rows in the
  // PNG.
  if (Result r = CheckPage(host_path, page); !r) return r;
  // The fine copy is ours to invert in place.
  FaxPage fine = ToResolution(page, Resolution::kFine);
  for (auto& b : fine.bits) b = static_cast<unsigned char>(~b);
  std::vector<unsigned char> file;
  if (!EncodePng(fine, &file))
    return Result::Error(kPagesWriteFailed, host_path + ": PNG encoding failed");
  return WriteWholeFile(host_path, AsText(file));
}

}  // namespace faxgate::boards
