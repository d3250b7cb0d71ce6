// DCX page table.
#include "flipset/dcx_format.h"

#include <algorithm>

#include "dos/endian.h"
#include "flipset/phio.h"

namespace flipset {

void DecodeDcxTable(std::span<const unsigned char> bytes, DcxTable* table) {
  table->fill(0);
  size_t words = std::min(bytes.size() / 4, static_cast<size_t>(kDcxWords));
  for (size_t i = 0; i < words; ++i) (*table)[i] = dos::DecodeU32(bytes.data() + 4 * i);
}

void EncodeDcxTable(const DcxTable& table, std::span<unsigned char, kDcxHeadSize> bytes) {
  for (size_t i = 0; i < table.size(); ++i) dos::EncodeU32(bytes.data() + 4 * i, table[i]);
}

long ReadDcxTable(int handle, DcxTable* table) {
  std::array<unsigned char, kDcxHeadSize> bytes{};
  size_t got = 0;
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

DcxPageCheck DcxPageExtent(const DcxTable& table, int k, int64_t file_size, DcxPage* page) {
  const int count = DcxPageCount(table);
  if (k < 1 || k > count) return DcxPageCheck::kNoSuchPage;
  // The table ends with its first 0 entry (or with the 1024th entry).
  const int64_t table_end = 4 + 4 * static_cast<int64_t>(std::min(count + 1, kDcxTableEntries));
  const int64_t start = table[k];
  if (start < table_end) return DcxPageCheck::kInsideTable;
  if (start >= file_size) return DcxPageCheck::kPastEnd;
  if (k > 1 && table[k - 1] >= start) return DcxPageCheck::kBackwards;
  int64_t end = file_size;
  if (k < count) {
    end = table[k + 1];
    if (end <= start) return DcxPageCheck::kBackwards;
    if (end > file_size) return DcxPageCheck::kPastEnd;
  }
  page->offset = static_cast<uint32_t>(start);
  page->length = static_cast<uint32_t>(end - start);
  return DcxPageCheck::kOk;
}

DcxTableCheck DcxCheckTable(const DcxTable& table, int64_t file_size, int* first_bad) {
  *first_bad = 0;
  if (!DcxHasMagic(table)) return DcxTableCheck::kNotDcx;
  const int count = DcxPageCount(table);
  if (count > kDcxMaxPages) return DcxTableCheck::kTooManyPages;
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
