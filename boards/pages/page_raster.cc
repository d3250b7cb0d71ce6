/*
 * Bounds the size of images, places their rows on one-bit fax pages and moves whole files between
 * host and memory. A page starts white, and the row functions then fill it by row number; they
 * check the width but take y as given. Failed file calls become Results with the host's error
 * text.
 */
#include "boards/pages/page_raster.h"

#include <algorithm>
#include <cstring>

#include "boards/pages/documents.h"
#include "dos/host_file.h"
#include "dos/syserror.h"

namespace faxgate::boards {

Result CheckImageSize(std::string_view name, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0)
    return Result::Error(kPagesDamaged, std::string(name) + ": image without pixels");
  // Each side is bounded before the product is formed, so huge claimed sizes never reach the
  // multiplication.
  if (height > kMaxPageRows || width > kMaxImageWidth || width * height > kMaxImagePixels)
    return Result::Error(kPagesTooLarge, std::string(name) + ": image of " + std::to_string(width) +
                                             " x " + std::to_string(height) +
                                             " pixels is too large for a fax page");
  return Result::Ok();
}

FaxPage ImagePage(int height, Resolution resolution) {
  return FaxPage::White(kFaxWidth, height, resolution);
}

void PutBitRow(FaxPage* page, int y, const unsigned char* bits, int width) {
  const int w = std::min(width, page->width);
  if (w <= 0) return;
  unsigned char* row = page->row(y);
  const int full = w / 8;
  std::memcpy(row, bits, static_cast<size_t>(full));
  // Masks off stray bits past the image's edge: for 13 pixels, 0xFF00 >> 5 ends in 0xF8, which
  // keeps the top five.
  if (w % 8) row[full] = static_cast<unsigned char>(bits[full] & (0xFF00 >> (w % 8)));
}

void PutGreyRow(FaxPage* page, int y, const uint8_t* grey, int width) {
  const int w = std::min(width, page->width);
  unsigned char* row = page->row(y);
  // Only adds black, so the row has to be white beforehand; x = 10 sets 0x20 in byte 1.
  for (int x = 0; x < w; ++x)
    if (grey[x] < 128) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
}

Result ReadWholeFile(const std::string& host_path, std::string* bytes) {
  if (dos::ReadHostFile(host_path, kMaxInputBytes, bytes) != 0)
    return Result::Error(kPagesNoFile, host_path + ": " + dos::LastErrorText());
  return Result::Ok();
}

Result WriteWholeFile(const std::string& host_path, std::string_view bytes) {
  if (dos::ReplaceHostFile(host_path, bytes) != 0)
    return Result::Error(kPagesWriteFailed, host_path + ": " + dos::LastErrorText());
  return Result::Ok();
}

}  // namespace faxgate::boards
