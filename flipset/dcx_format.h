// Layout of a DCX file (ZSoft multi-page PCX), little-endian:
//   0      4         magic 987654321 (B1 68 DE 3A)
//   4      4 x 1024  page table: offset of page 1, page 2, ...; the first
//                    0 entry ends the list
//   4100   -         page data: one complete PCX file per page
// Page k runs from its entry to the next page's; the last page runs to the
// end of the file. Written files place page 1 at 4100 and each further page
// right after the previous one.
//
// The compact form (the GammaLink pass writes and reads it) has only as many
// entries as pages, then the 0 end mark, and page 1 right after that:
//   0      4         magic
//   4      4 x n     offsets of the n pages
//   4+4n   4         0
//   8+4n   -         page data
#ifndef FAXGATE_FLIPSET_DCX_FORMAT_H_
#define FAXGATE_FLIPSET_DCX_FORMAT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace flipset {

inline constexpr uint32_t kDcxMagic = 987654321;
inline constexpr int kDcxTableEntries = 1024;
inline constexpr int kDcxWords = 1 + kDcxTableEntries;
inline constexpr size_t kDcxHeadSize = 4 * kDcxWords;
static_assert(kDcxHeadSize == 4100);
// The table keeps a 0 entry when full, so a file holds at most 1023 pages;
// page files are numbered with three digits, so at most 999 are converted.
inline constexpr int kDcxMaxPages = 999;

// Word 0 the magic, word k the offset of page k.
using DcxTable = std::array<uint32_t, kDcxWords>;

// Decodes the table from the start of a file; bytes missing from a short
// file leave their words 0.
void DecodeDcxTable(std::span<const unsigned char> bytes, DcxTable* table);
void EncodeDcxTable(const DcxTable& table, std::span<unsigned char, kDcxHeadSize> bytes);

// Reads the table from an open file (handle of phopen) at its current
// position: the bytes read (fewer than 4100 for a short file, the missing
// words 0), or -1 on a read error.
[[nodiscard]] long ReadDcxTable(int handle, DcxTable* table);

[[nodiscard]] inline bool DcxHasMagic(const DcxTable& table) { return table[0] == kDcxMagic; }

// Entries before the first 0 (0 to 1024).
[[nodiscard]] int DcxPageCount(const DcxTable& table);

struct DcxPage {
  uint32_t offset = 0;
  uint32_t length = 0;
};

enum class DcxPageCheck {
  kOk,
  kNoSuchPage,    // k is not 1 .. the page count
  kInsideTable,   // the page starts inside the table
  kPastEnd,       // the page starts, or its successor starts, past the end of the file
  kBackwards,     // the offsets do not increase
};

// Where page k (1-based) lies in a file of file_size bytes. A page must
// start after the table, before the end of the file, after the page before
// it and before the page after it; then it has at least one byte and no two
// pages overlap.
[[nodiscard]] DcxPageCheck DcxPageExtent(const DcxTable& table, int k, int64_t file_size, DcxPage* page);

enum class DcxTableCheck {
  kOk,
  kNotDcx,        // no magic (or, in the compact form, no end mark)
  kTooManyPages,  // more than kDcxMaxPages
  kDamagedPage,   // a page's extent is wrong; *first_bad says which
};

// Checks the whole table: the magic, the page count, then every page in
// turn. With kDamagedPage, *first_bad is the first page that is wrong; the
// pages before it are sound.
[[nodiscard]] DcxTableCheck DcxCheckTable(const DcxTable& table, int64_t file_size, int* first_bad);

// Where page k (1-based) of the pages at offsets lies, when the table ends
// at table_end: the rules of DcxPageExtent for either form of the table.
DcxPageCheck DcxExtentOf(std::span<const uint32_t> offsets, int64_t table_end, int k, int64_t file_size,
                         DcxPage* page);

// The compact table of pages of the given sizes: magic, offsets, end mark.
constexpr uint32_t DcxCompactTableSize(uint32_t pages) { return 4 * (pages + 2); }
std::vector<unsigned char> EncodeCompactDcxTable(std::span<const uint32_t> page_sizes);

// Reads a compact table from the start of a file of file_size bytes (bytes
// holds at least its table, or the whole file when shorter): the page
// offsets when the magic and the end mark are there, there are at most
// max_pages pages and every page lies after the table, after the page
// before it and inside the file.
DcxTableCheck DecodeCompactDcxTable(std::span<const unsigned char> bytes, int64_t file_size, int max_pages,
                                    std::vector<uint32_t>* offsets);

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_DCX_FORMAT_H_
