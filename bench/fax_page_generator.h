// Text-like fax pages for benchmarks and tests: 1728-pixel rows (216 bytes,
// bit 1 = black, leftmost pixel in the top bit) holding margins, lines of
// "words" made of 5 x 7 glyphs drawn three pixels to a dot, and blank gaps
// between paragraphs. The same seed, page and line always give the same row.
#ifndef FAXGATE_BENCH_FAX_PAGE_GENERATOR_H_
#define FAXGATE_BENCH_FAX_PAGE_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace faxgate::bench {

inline constexpr int kPageWidth = 1728;
inline constexpr int kPageRowBytes = kPageWidth / 8;
// A fine A4 page: 196 lines per inch.
inline constexpr int kFinePageLines = 2200;

class FaxPageGenerator {
 public:
  explicit FaxPageGenerator(uint32_t seed) : seed_(seed) {}

  // Fills row y of the page.
  void Row(int page, int y, std::span<unsigned char> row) const {
    std::memset(row.data(), 0, row.size());
    if (y < kTopMargin) return;
    const int band = (y - kTopMargin) / kPitch;
    const int dy = (y - kTopMargin) % kPitch;
    if (dy >= kGlyphRows * kDot) return;  // the gap between text lines
    const uint32_t line_seed = Mix(seed_ ^ Mix(static_cast<uint32_t>(page) * 7919u + band));
    if (line_seed % 9 == 0) return;  // a blank line between paragraphs
    const int glyph_row = dy / kDot;
    // The line's last words stop short of the right margin at a place of
    // its own, as ragged text does.
    const int right = kPageWidth - kRightMargin - static_cast<int>((line_seed >> 8) % 400);
    uint32_t state = line_seed;
    int x = kLeftMargin;
    while (true) {
      state = Mix(state);
      const int letters = 2 + static_cast<int>(state % 8);
      if (x + letters * kCell > right) break;
      for (int l = 0; l < letters; ++l) {
        state = Mix(state);
        DrawGlyphRow(row, x, state % 64, glyph_row);
        x += kCell;
      }
      x += kCell;  // the space between words
    }
  }

  // The whole page, lines x 216 bytes.
  std::vector<unsigned char> Page(int page, int lines) const {
    std::vector<unsigned char> bits(static_cast<size_t>(lines) * kPageRowBytes);
    for (int y = 0; y < lines; ++y)
      Row(page, y, std::span<unsigned char>(bits.data() + static_cast<size_t>(y) * kPageRowBytes,
                                            kPageRowBytes));
    return bits;
  }

 private:
  static constexpr int kTopMargin = 150;
  static constexpr int kLeftMargin = 120;
  static constexpr int kRightMargin = 100;
  static constexpr int kGlyphCols = 5;
  static constexpr int kGlyphRows = 7;
  static constexpr int kDot = 3;                       // pixels per glyph dot
  static constexpr int kCell = (kGlyphCols + 1) * kDot;  // glyph and its spacing
  static constexpr int kPitch = 40;                    // text line pitch

  static uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
  }

  // A glyph: 7 rows of 5 dots (bit 4 leftmost), fixed for each of 64 codes.
  static uint8_t GlyphDots(uint32_t code, int r) {
    uint32_t h = Mix(code * 2654435761u + static_cast<uint32_t>(r) + 1);
    // A stem in the middle or at the left keeps glyphs letter-like.
    uint8_t dots = static_cast<uint8_t>(h & 0x1F);
    if (code & 1) dots |= 0x10;
    if (code & 2) dots |= 0x04;
    return dots;
  }
  static void SetPixels(std::span<unsigned char> row, int x, int n) {
    for (int i = 0; i < n; ++i) {
      int p = x + i;
      if (p >= 0 && p < kPageWidth)
        row[static_cast<size_t>(p / 8)] |= static_cast<unsigned char>(0x80 >> (p % 8));
    }
  }

  static void DrawGlyphRow(std::span<unsigned char> row, int x, uint32_t code, int r) {
    uint8_t dots = GlyphDots(code, r);
    for (int c = 0; c < kGlyphCols; ++c)
      if (dots & (0x10 >> c)) SetPixels(row, x + c * kDot, kDot);
  }

  uint32_t seed_;
};

}  // namespace faxgate::bench

#endif  // FAXGATE_BENCH_FAX_PAGE_GENERATOR_H_
