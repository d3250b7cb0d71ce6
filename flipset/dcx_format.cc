// DCX page table.
#include "flipset/dcx_format.h"

#include <algorithm>

#include "dos/endian.h"
#include "flipset/phio.h"

namespace flipset {

// Converts DCX page tables between bytes and offsets, and tests whether each page has a usable
// place in the file. The fixed form goes through a DcxTable, the compact form through a vector of
// offsets. Both meet in DcxExtentOf, which holds the extent rules; its callers differ only in
// where they say the table ends. No state is kept between calls.
void DecodeDcxTable(std::span<const unsigned char> bytes, DcxTable* table) {
  table->fill(0);
  size_t words = std::min(bytes.size() / 4, static_cast<size_t>(kDcxWords));
  for (size_t i = 0; i < words; ++i) (*table)[i] = dos::DecodeU32(bytes.data() + 4 * i);
}

void EncodeDcxTable(const DcxTable& table, std::span<unsigned char, kDcxHeadSize> bytes) {
  for (size_t i = 0; i < table.size(); ++i) dos::EncodeU32(bytes.data() + 4 * i, table[i]);
}

// On -1 the caller's table is left as it was, since decoding happens only after the last read.
long ReadDcxTable(int handle, DcxTable* table) {
  std::array<unsigned char, kDcxHeadSize> bytes{};
  size_t got = 0;
  // A read may deliver less than asked, so reading goes on until the table is full; 0 bytes means
  // end of file unless PHERR is set.
  while (got < bytes.size()) {
    size_t n = phread(handle, bytes.data() + got, bytes.size() - got);
    if (n == 0) {
      if (PHERR != 0) return -1;
      break;
    }
    got += n;
  }
  DecodeDcxTable(std::span<const unsigned char>(bytes.data(), got), table);
  return static_cast<long>(got);
}

int DcxPageCount(const DcxTable& table) {
  int n = 0;
  while (n < kDcxTableEntries && table[1 + n] != 0) ++n;
  return n;
}

DcxPageCheck DcxExtentOf(std::span<const uint32_t> offsets, int64_t table_end, int k, int64_t file_size,
                         DcxPage* page) {
  const int count = static_cast<int>(offsets.size());
  if (k < 1 || k > count) return DcxPageCheck::kNoSuchPage;
  const int64_t start = offsets[k - 1];
  // Signed 64-bit values keep these comparisons exact for any 32-bit offset.
  if (start < table_end) return DcxPageCheck::kInsideTable;
  if (start >= file_size) return DcxPageCheck::kPastEnd;
  if (k > 1 && offsets[k - 2] >= start) return DcxPageCheck::kBackwards;
  int64_t end = file_size;
  // With offsets 16 and 116 in a 166-byte file, page 1 gets 100 bytes and page 2, having no
  // successor, the remaining 50.
  if (k < count) {
    end = offsets[k];
    if (end <= start) return DcxPageCheck::kBackwards;
    if (end > file_size) return DcxPageCheck::kPastEnd;
  }
  page->offset = static_cast<uint32_t>(start);
  page->length = static_cast<uint32_t>(end - start);
  return DcxPageCheck::kOk;
}

DcxPageCheck DcxPageExtent(const DcxTable& table, int k, int64_t file_size, DcxPage* page) {
  // Two pages give a table end of 4 + 4 * 3 = 16, so a page may start well before 4100; a full
  // table ends at 4100.
  const int count = DcxPageCount(table);
  // The table ends with its first 0 entry (or with the 1024th entry).
  const int64_t table_end = 4 + 4 * static_cast<int64_t>(std::min(count + 1, kDcxTableEntries));
  return DcxExtentOf(std::span<const uint32_t>(table.data() + 1, static_cast<size_t>(count)), table_end, k,
                     file_size, page);
}

std::vector<unsigned char> EncodeCompactDcxTable(std::span<const uint32_t> page_sizes) {
  const uint32_t n = static_cast<uint32_t>(page_sizes.size());
  // The zero fill supplies the end mark, which the loop never writes.
  std::vector<unsigned char> bytes(DcxCompactTableSize(n), 0);
  dos::EncodeU32(bytes.data(), kDcxMagic);
  uint32_t offset = DcxCompactTableSize(n);
  for (uint32_t i = 0; i < n; ++i) {
    dos::EncodeU32(bytes.data() + 4 * (i + 1), offset);
    offset += page_sizes[i];
  }
  return bytes;
}

DcxTableCheck DecodeCompactDcxTable(std::span<const unsigned char> bytes, int64_t file_size, int max_pages,
                                    std::vector<uint32_t>* offsets) {
  offsets->clear();
  if (bytes.size() < 4 || dos::DecodeU32(bytes.data()) != kDcxMagic) return DcxTableCheck::kNotDcx;
  for (size_t at = 4;; at += 4) {
    if (at + 4 > bytes.size()) return DcxTableCheck::kNotDcx;  // no end mark
    const uint32_t offset = dos::DecodeU32(bytes.data() + at);
    if (offset == 0) break;
    // Tested before adding, so exactly max_pages pages still pass. On failure the offsets read so
    // far stay in the vector.
    if (offsets->size() == static_cast<size_t>(max_pages)) return DcxTableCheck::kTooManyPages;
    offsets->push_back(offset);
  }
  const int64_t table_end = DcxCompactTableSize(static_cast<uint32_t>(offsets->size()));
  for (int k = 1; k <= static_cast<int>(offsets->size()); ++k) {
    DcxPage page;
    if (DcxExtentOf(*offsets, table_end, k, file_size, &page) != DcxPageCheck::kOk) {
      return DcxTableCheck::kDamagedPage;
    }
  }
  return DcxTableCheck::kOk;
}

DcxTableCheck DcxCheckTable(const DcxTable& table, int64_t file_size, int* first_bad) {
  *first_bad = 0;
  if (!DcxHasMagic(table)) return DcxTableCheck::kNotDcx;
  const int count = DcxPageCount(table);
  if (count > kDcxMaxPages) return DcxTableCheck::kTooManyPages;
  // A table without pages skips this loop and passes.
  for (int k = 1; k <= count; ++k) {
    DcxPage page;
    if (DcxPageExtent(table, k, file_size, &page) != DcxPageCheck::kOk) {
      *first_bad = k;
      return DcxTableCheck::kDamagedPage;
    }
  }
  return DcxTableCheck::kOk;
}

}  // namespace flipset
