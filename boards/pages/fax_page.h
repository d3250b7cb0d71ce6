// A fax page in memory, the unit every board substitute works in.
//
// Rows are one bit per pixel, leftmost pixel in the most significant bit of
// the first byte, 1 = black (as flipset's pixmap). A page is 1728 pixels
// wide unless an image made it otherwise; its resolution is 204 x 98 dpi
// (standard) or 204 x 196 dpi (fine).
#ifndef FAXGATE_BOARDS_PAGES_FAX_PAGE_H_
#define FAXGATE_BOARDS_PAGES_FAX_PAGE_H_

#include <cstddef>
#include <vector>

namespace faxgate::boards {

inline constexpr int kFaxWidth = 1728;
// Rows of a full A4 sheet at each resolution.
inline constexpr int kStandardSheetRows = 1143;
inline constexpr int kFineSheetRows = 2286;

enum class Resolution { kStandard, kFine };

inline int LinesPerInch(Resolution r) { return r == Resolution::kFine ? 196 : 98; }

struct FaxPage {
  int width = kFaxWidth;
  int height = 0;
  Resolution resolution = Resolution::kFine;
  std::vector<unsigned char> bits;  // height rows of row_bytes() each

  int row_bytes() const { return (width + 7) / 8; }
  unsigned char* row(int k) { return bits.data() + static_cast<size_t>(k) * row_bytes(); }
  const unsigned char* row(int k) const { return bits.data() + static_cast<size_t>(k) * row_bytes(); }
  bool pixel(int x, int y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }

  // A white page of the given size.
  static FaxPage White(int width, int height, Resolution resolution) {
    FaxPage p;
    p.width = width;
    p.height = height;
    p.resolution = resolution;
    p.bits.assign(static_cast<size_t>(p.row_bytes()) * static_cast<size_t>(height), 0);
    return p;
  }
};

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_PAGES_FAX_PAGE_H_
