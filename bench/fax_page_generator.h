// Text-like fax pages for benchmarks and tests: 1728-pixel rows (216 bytes,
// bit 1 = black, leftmost pixel in the top bit) of a typed page: margins,
// lines of words in a 5 x 7 font drawn three pixels to a dot, blank lines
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

  // Fills row y of the page: a typed page of about 56 lines of up to 80
  // characters in paragraphs, between margins.
  void Row(int page, int y, std::span<unsigned char> row) const {
    std::memset(row.data(), 0, row.size());
    if (y < kTopMargin || y >= kFinePageLines - kBottomMargin) return;
    const int line = (y - kTopMargin) / kPitch;
    const int dy = (y - kTopMargin) % kPitch;
    if (dy >= kGlyphRows * kDotRows) return;  // the leading between lines
    const uint32_t line_seed = Mix(seed_ ^ Mix(static_cast<uint32_t>(page) * 7919u + line));
    if (line_seed % 8 == 0) return;  // a blank line between paragraphs
    const int glyph_row = dy / kDotRows;
    // A paragraph's last line is short; the others end where the next word
    // no longer fits.
    int right = kPageWidth - kRightMargin;
    if ((line_seed >> 3) % 5 == 0) right = kLeftMargin + static_cast<int>((line_seed >> 8) % 900);
    uint32_t state = line_seed;
    int x = kLeftMargin;
    while (true) {
      state = Mix(state);
      const char* word = kWords[state % (sizeof kWords / sizeof kWords[0])];
      const int letters = static_cast<int>(std::strlen(word));
      if (x + letters * kCell > right) break;
      for (int l = 0; l < letters; ++l) {
        DrawGlyphRow(row, x, word[l], glyph_row);
        x += kCell;
      }
      x += kCell;  // the space between words
    }
  }

  // The whole page, lines x 216 bytes.
  std::vector<unsigned char> Page(int page, int lines) const {
    std::vector<unsigned char> bits(static_cast<size_t>(lines) * kPageRowBytes);
    for (int y = 0; y < lines; ++y)
      Row(page, y,
          std::span<unsigned char>(bits.data() + static_cast<size_t>(y) * kPageRowBytes,
                                   kPageRowBytes));
    return bits;
  }

 private:
  static constexpr int kTopMargin = 150;
  static constexpr int kBottomMargin = 200;
  static constexpr int kLeftMargin = 140;
  static constexpr int kRightMargin = 120;
  static constexpr int kGlyphCols = 5;
  static constexpr int kGlyphRows = 7;
  static constexpr int kDotPixels = 3;  // a glyph dot: 3 pixels wide, 3 lines high
  static constexpr int kDotRows = 3;
  static constexpr int kCell = (kGlyphCols + 1) * kDotPixels;  // 10 characters an inch
  static constexpr int kPitch = 33;                            // 6 lines an inch

  // Common English words, so that letters come as often as in text.
  static constexpr const char* kWords[] = {
      "the",   "of",    "and",   "to",     "in",   "is",   "you",   "that",   "it",    "he",
      "was",   "for",   "on",    "are",    "as",   "with", "his",   "they",   "at",    "be",
      "this",  "have",  "from",  "or",     "one",  "had",  "by",    "word",   "but",   "not",
      "what",  "all",   "were",  "we",     "when", "your", "can",   "said",   "there", "use",
      "an",    "each",  "which", "she",    "do",   "how",  "their", "if",     "will",  "up",
      "other", "about", "out",   "many",   "then", "them", "these", "so",     "some",  "her",
      "would", "make",  "like",  "him",    "into", "time", "has",   "look",   "two",   "more",
      "write", "go",    "see",   "number", "no",   "way",  "could", "people", "my",    "than",
      "first", "water", "been",  "call",   "who",  "oil",  "its",   "now",    "find",  "long",
      "down",  "day",   "did",   "get",    "come", "made", "may",   "part",   "order", "fax",
  };

  // A 5 x 7 font of the small letters: 7 rows of 5 dots, bit 4 leftmost.
  static constexpr uint8_t kFont[26][7] = {
      {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}, {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E},
      {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}, {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},
      {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}, {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08},
      {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}, {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11},
      {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}, {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C},
      {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}, {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},
      {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}, {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11},
      {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}, {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10},
      {0x00, 0x00, 0x0D, 0x13, 0x0F, 0x01, 0x01}, {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10},
      {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}, {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06},
      {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}, {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04},
      {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}, {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11},
      {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E}, {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F},
  };

  static uint32_t Mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
  }

  static void SetPixels(std::span<unsigned char> row, int x, int n) {
    for (int i = 0; i < n; ++i) {
      int p = x + i;
      if (p >= 0 && p < kPageWidth)
        row[static_cast<size_t>(p / 8)] |= static_cast<unsigned char>(0x80 >> (p % 8));
    }
  }

  static void DrawGlyphRow(std::span<unsigned char> row, int x, char letter, int r) {
    if (letter < 'a' || letter > 'z') return;
    const uint8_t dots = kFont[letter - 'a'][r];
    for (int c = 0; c < kGlyphCols; ++c)
      if (dots & (0x10 >> c)) SetPixels(row, x + c * kDotPixels, kDotPixels);
  }

  uint32_t seed_;
};

}  // namespace faxgate::bench

#endif  // FAXGATE_BENCH_FAX_PAGE_GENERATOR_H_
