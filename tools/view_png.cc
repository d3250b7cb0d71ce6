/*
 * Turns fax pages of one bit a pixel into grey pictures and encodes those as PNG in memory.
 * ReducePage counts the black pixels of each block to get a grey level. EncodeContactSheet reduces
 * every page by the factor ChooseSheetLayout gives, copies the results into one large GreyImage
 * and passes it to EncodeGreyPng. WriteGreyRows does the libpng work and appends to the caller's
 * string.
 */
#include "tools/view_png.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace faxgate::tools {

namespace {

using boards::FaxPage;
using boards::Resolution;

// White pixels kept between neighbouring frames and round the sheet's edge; the frame itself is
// drawn in the dark grey below.
constexpr int kSheetMargin = 12;
constexpr unsigned char kSheetFrame = 96;

// Called by libpng for each piece of output; the io pointer is the string that WriteGreyRows gave
// to png_set_write_fn.
void AppendToString(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

// Has nothing to do, but must be given: for a null pointer libpng uses its own flush, which takes
// the io pointer for a FILE.
void NoFlush(png_structp) {}

// Writes a grey PNG whose rows are ready in rows (each row_bytes long).
// Kept free of objects with destructors between setjmp and the writes, so
// that libpng's error jump leaves nothing behind.
bool WriteGreyRows(int width, int height, int bit_depth, const unsigned char* rows,
                   size_t row_bytes, std::string* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // A libpng error in the calls below jumps back here with a non-zero value. png and info are set
  // before this point and not changed after it, so both are still valid to free.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, AppendToString, NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               bit_depth, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // 204 x 196 dots per inch, in dots per metre.
  png_set_pHYs(png, info, 8031, 7717, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, const_cast<png_bytep>(rows + static_cast<size_t>(y) * row_bytes));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The page row a picture row shows.
int PageRowOf(const FaxPage& page, int picture_row) {
  // On a standard page picture rows 6 and 7 both show page row 3.
  return page.resolution == Resolution::kStandard ? picture_row / 2 : picture_row;
}

}  // namespace

int PictureRows(const FaxPage& page) {
  return page.resolution == Resolution::kStandard ? page.height * 2 : page.height;
}

GreyImage ReducePage(const FaxPage& page, int factor) {
  if (factor < 1) factor = 1;
  GreyImage image;
  const int rows = PictureRows(page);
  // Rounded up, so that a last block cut short still gets a pixel: at factor 4, a width of 1728
  // gives 432 and 1730 gives 433.
  image.width = (page.width + factor - 1) / factor;
  image.height = (rows + factor - 1) / factor;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 255);
  // Black pixels counted per output column, reset for every output row.
  std::vector<int> black(static_cast<size_t>(image.width));
  for (int oy = 0; oy < image.height; ++oy) {
    std::fill(black.begin(), black.end(), 0);
    const int first = oy * factor;
    const int last = std::min(rows, first + factor);
    for (int r = first; r < last; ++r) {
      const unsigned char* bits = page.row(PageRowOf(page, r));
      // The leftmost pixel is the high bit of its byte and a set bit is black: x = 10 is byte 1
      // shifted right by 5.
      for (int x = 0; x < page.width; ++x)
        black[static_cast<size_t>(x / factor)] += (bits[x >> 3] >> (7 - (x & 7))) & 1;
    }
    unsigned char* out = image.row(oy);
    for (int ox = 0; ox < image.width; ++ox) {
      // Blocks at the right and bottom edges hold fewer pixels and are divided by their real size,
      // or they would come out too light. A full 4 x 4 block with 4 black pixels gives 255 - 1020
      // / 16 = 192.
      const int block_w = std::min(factor, page.width - ox * factor);
      const int block = block_w * (last - first);
      out[ox] = static_cast<unsigned char>(255 - (255 * black[static_cast<size_t>(ox)]) / block);
    }
  }
  return image;
}

Result EncodeGreyPng(const GreyImage& image, std::string* png) {
  // PNG does not allow a width or height of zero.
  if (image.width <= 0 || image.height <= 0)
    return Result::Error(-1, "the picture has no pixels");
  png->clear();
  if (!WriteGreyRows(image.width, image.height, 8, image.pixels.data(),
                     static_cast<size_t>(image.width), png))
    return Result::Error(-1, "the PNG could not be made");
  return Result::Ok();
}

SheetLayout ChooseSheetLayout(int pages) {
  // 3 pages give 3 columns at a quarter of the size, 17 pages give 8 columns at an eighth. At
  // least one column is kept because EncodeContactSheet divides by the number.
  if (pages <= 16) return {4, std::max(1, std::min(pages, 4))};
  return {8, 8};
}

Result EncodeContactSheet(std::span<const FaxPage> pages, std::string* png) {
  if (pages.empty()) return Result::Error(-1, "there are no pages");
  const SheetLayout layout = ChooseSheetLayout(static_cast<int>(pages.size()));
  std::vector<GreyImage> small;
  small.reserve(pages.size());
  // All columns are as wide as the widest page, so that they line up; each band is only as high as
  // its own tallest page.
  int cell_w = 1;
  for (const FaxPage& p : pages) {
    small.push_back(ReducePage(p, layout.factor));
    cell_w = std::max(cell_w, small.back().width);
  }
  // Rounded up: 17 pages in 8 columns make 3 bands.
  const int band_count = static_cast<int>((pages.size() + layout.columns - 1) / layout.columns);
  std::vector<int> band_h(static_cast<size_t>(band_count), 1);
  for (size_t i = 0; i < small.size(); ++i) {
    int& h = band_h[i / static_cast<size_t>(layout.columns)];
    h = std::max(h, small[i].height);
  }
  GreyImage sheet;
  // The 2 is for the frame's left and right lines. Four columns of 432 pixels give 12 + 4 * 446 =
  // 1796.
  sheet.width = kSheetMargin + layout.columns * (cell_w + 2 + kSheetMargin);
  sheet.height = kSheetMargin;
  for (int h : band_h) sheet.height += h + 2 + kSheetMargin;
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 255);
  int top = kSheetMargin;
  for (int band = 0; band < band_count; ++band) {
    for (int col = 0; col < layout.columns; ++col) {
      const size_t i = static_cast<size_t>(band * layout.columns + col);
      // The last band may have fewer pages than columns; the rest stays white.
      if (i >= small.size()) break;
      const GreyImage& p = small[i];
      const int left = kSheetMargin + col * (cell_w + 2 + kSheetMargin);
      // A frame one pixel wide round the page, then the page inside it.
      for (int y = 0; y < p.height + 2; ++y) {
        unsigned char* row = sheet.row(top + y) + left;
        if (y == 0 || y == p.height + 1) {
          std::memset(row, kSheetFrame, static_cast<size_t>(p.width + 2));
          continue;
        }
        row[0] = kSheetFrame;
        std::memcpy(row + 1, p.row(y - 1), static_cast<size_t>(p.width));
        row[p.width + 1] = kSheetFrame;
      }
    }
    // The same step as in the sum for sheet.height; the two must change together, or rows would be
    // written past the end of the pixels.
    top += band_h[static_cast<size_t>(band)] + 2 + kSheetMargin;
  }
  return EncodeGreyPng(sheet, png);
}

}  // namespace faxgate::tools
