// What the page readers and writers share inside the page maker: placing
// an image's rows on a fax page, the resolution an image's dpi stands for,
// and whole host files in and out.
#ifndef FAXGATE_BOARDS_PAGES_PAGE_RASTER_H_
#define FAXGATE_BOARDS_PAGES_PAGE_RASTER_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards {

// Input files larger than this are refused before they are read.
inline constexpr size_t kMaxInputBytes = 256u << 20;

// Fine above 150 lines an inch; standard otherwise, and when unknown (<= 0).
inline Resolution ResolutionOfDpi(double vertical_dpi) {
  return vertical_dpi > 150 ? Resolution::kFine : Resolution::kStandard;
}

// Checks an image's size before a page is made for it: kPagesDamaged for
// no pixels, kPagesTooLarge beyond the limits of documents.h.
Result CheckImageSize(std::string_view name, int64_t width, int64_t height);

// A white 1728-wide page for an image of `height` rows.
FaxPage ImagePage(int height, Resolution resolution);

// Row y of the page from one-bit pixels (1 = black, leftmost in the top
// bit) of an image `width` pixels wide: cut at the page's width, the rest
// of the row left white.
void PutBitRow(FaxPage* page, int y, const unsigned char* bits, int width);

// Row y of the page from 8-bit luminance values (0 black, 255 white),
// black below half brightness.
void PutGreyRow(FaxPage* page, int y, const uint8_t* grey, int width);

// A whole host file; kPagesNoFile naming it when it cannot be read.
Result ReadWholeFile(const std::string& host_path, std::string* bytes);

// Puts bytes in place as the whole file (never half written);
// kPagesWriteFailed naming it on failure.
Result WriteWholeFile(const std::string& host_path, std::string_view bytes);

inline std::span<const unsigned char> AsBytes(std::string_view s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_PAGES_PAGE_RASTER_H_
