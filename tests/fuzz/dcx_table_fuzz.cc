// DCX table reader: any file start and any file size. Every page the
// checks accept lies after the table and inside the file, pages follow
// one another without overlap, and the table check agrees with the pages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "flipset/dcx_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The file is at least as long as what was given; the first two bytes
  // make it longer, as if page data followed.
  const int64_t file_size = static_cast<int64_t>(size) + (data[0] | (data[1] << 8)) * 64;
  flipset::DcxTable table;
  flipset::DecodeDcxTable(std::span<const unsigned char>(data + 2, size - 2), &table);
  // The magic is forced half the time, so the pages get looked at.
  if (data[0] & 1) table[0] = flipset::kDcxMagic;
  const int count = flipset::DcxPageCount(table);
  if (count < 0 || count > flipset::kDcxTableEntries) abort();
  int first_bad = -1;
  flipset::DcxTableCheck check = flipset::DcxCheckTable(table, file_size, &first_bad);
  int64_t previous_end = 4;
  int sound = 0;
  for (int k = 1; k <= count; ++k) {
    flipset::DcxPage page;
    if (flipset::DcxPageExtent(table, k, file_size, &page) != flipset::DcxPageCheck::kOk) break;
    if (page.length == 0 || page.offset < previous_end) abort();
    if (static_cast<int64_t>(page.offset) + page.length > file_size) abort();
    if (page.offset < 4 + 4 * static_cast<int64_t>(count < 1024 ? count + 1 : count)) abort();
    previous_end = static_cast<int64_t>(page.offset) + page.length;
    ++sound;
  }
  flipset::DcxPage none;
  if (flipset::DcxPageExtent(table, count + 1, file_size, &none) !=
      flipset::DcxPageCheck::kNoSuchPage)
    abort();
  switch (check) {
    case flipset::DcxTableCheck::kNotDcx:
      if (flipset::DcxHasMagic(table)) abort();
      break;
    case flipset::DcxTableCheck::kTooManyPages:
      if (count <= flipset::kDcxMaxPages) abort();
      break;
    case flipset::DcxTableCheck::kDamagedPage:
      if (first_bad != sound + 1) abort();
      break;
    case flipset::DcxTableCheck::kOk:
      if (sound != count) abort();
      break;
  }
  return 0;
}
