// PCX and DCX through the converter's codec library, CFAX page files
// likewise, PNG through libpng's simple reader, netpbm files by their
// plain header.
#include "boards/pages/image_readers.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "boards/pages/documents.h"
#include "boards/pages/page_raster.h"
#include "flipset/cfax_file.h"
#include "flipset/dcx_format.h"
#include "flipset/pcx_file.h"

namespace faxgate::boards {

namespace {

// Gives messages such as "a.pcx: damaged PCX file (no PCX header)"; without a detail the
// parentheses are left out.
Result Damaged(std::string_view name, std::string_view kind, std::string_view detail = {}) {
  std::string what = std::string(name) + ": damaged " + std::string(kind) + " file";
  if (!detail.empty()) what += " (" + std::string(detail) + ")";
  return Result::Error(kPagesDamaged, what);
}

// Lines of an open PCX page read into a page as wide as the header says.
Result ReadPcxPage(Bytes bytes, std::string_view name, Resolution unstated, FaxPage* page) {
  flipset::pcxfile pcx{};
  if (bytes.size() < flipset::kPcxHeadSize || !flipset::OpenPCXMemory(&pcx, bytes))
    return Damaged(name, "PCX", "no PCX header");
  const flipset::pcxfhead& head = pcx.header;
  // Grey and colour pages become black and white in flipset's reader; only
  // the kinds no PCX writer makes, or lines too short for the width, stay
  // refused, as the converter refuses them.
  const flipset::PcxKind kind = flipset::PcxKindOf(head);
  // The line length is tested for grey and colour pages alone. The refusal is kPagesNoReader and
  // not kPagesDamaged, since the header itself could be read.
  if (kind == flipset::PcxKind::kNone || (kind != flipset::PcxKind::kBilevel && !flipset::PcxLineHoldsWidth(head)))
    return Result::Error(kPagesNoReader,
                         std::string(name) + ": PCX pages of " + std::to_string(head.pixbits) + " bits in " +
                             std::to_string(head.planes) + " planes cannot be read");
  const int width = flipset::PcxWidth(head);
  const int height = flipset::PcxHeight(head);
  // The size comes from the file's header, so it is checked before the row buffer is allocated
  // from it.
  if (Result r = CheckImageSize(name, width, height); !r) return r;
  const int widthbytes = flipset::RowBytes(1, width);
  std::vector<unsigned char> rows(static_cast<size_t>(widthbytes) * static_cast<size_t>(height));
  flipset::pixmap pm{width, height, widthbytes, 1, 1, rows};
  const int got = flipset::ReadPCXLines(&pcx, pm);
  // Read from memory: closing writes nothing, so it cannot fail.
  static_cast<void>(flipset::ClosePCXFile(&pcx));
  // An image that ends early is refused, not filled up with white, so missing lines cannot go
  // unnoticed.
  if (got < height)
    return Damaged(name, "PCX",
                   "image data ends at line " + std::to_string(got) + " of " + std::to_string(height));
  *page = ImagePage(height, head.vertres > 0 ? ResolutionOfDpi(head.vertres) : unstated);
  for (int y = 0; y < height; ++y)
    PutBitRow(page, y, rows.data() + static_cast<size_t>(y) * widthbytes, width);
  return Result::Ok();
}

// Reads lines of a CFAX page in batches until the page ends.
Result ReadCfaxPage(Bytes bytes, std::string_view name, FaxPage* page) {
  flipset::cfxfile cfx{};
  if (!flipset::OpenCFXMemory(&cfx, bytes)) return Damaged(name, "CFAX page", "no page-file header");
  *page = ImagePage(0, cfx.header.resolution != 0 ? Resolution::kFine : Resolution::kStandard);
  // The page starts with no rows and grows by up to 256 lines a round, until a batch comes back
  // short. A page of 600 lines arrives as 256, 256 and 88; one of 512 needs a third, empty batch
  // to end.
  constexpr int kBatch = 256;
  std::vector<unsigned char> rows(static_cast<size_t>(kBatch) * flipset::kFaxLineBytes);
  for (;;) {
    flipset::pixmap pm{flipset::kFaxLinePixels, kBatch, flipset::kFaxLineBytes, 1, 1, rows};
    const int got = flipset::ReadCFXLines(&cfx, pm);
    // Tested before the batch is added, so the page never grows beyond kMaxPageRows.
    // CheckImageSize is then called for its error message.
    if (page->height + got > kMaxPageRows) {
      // Read from memory: closing writes nothing, so it cannot fail.
      static_cast<void>(flipset::CloseCFXFile(&cfx));
      return CheckImageSize(name, kFaxWidth, page->height + got);
    }
    // The rows go in as they are, without PutBitRow, which requires that kFaxLineBytes equals the
    // page's row_bytes(): 1728 / 8 = 216.
    page->bits.insert(page->bits.end(), rows.begin(),
                      rows.begin() + static_cast<long>(got) * flipset::kFaxLineBytes);
    page->height += got;
    if (got < kBatch) break;
  }
  static_cast<void>(flipset::CloseCFXFile(&cfx));
  if (page->height == 0) return Damaged(name, "CFAX page", "no lines");
  return Result::Ok();
}

// The vertical dots per inch of a PNG's pHYs chunk, 0 when it has none.
double PngVerticalDpi(Bytes bytes) {
  // Skips the 8-byte signature. Each chunk after it is a 4-byte big-endian length, a 4-byte type,
  // the data and a 4-byte checksum, hence the 12 bytes besides the data.
  size_t pos = 8;
  while (pos + 12 <= bytes.size()) {
    const uint32_t len = (uint32_t{bytes[pos]} << 24) | (uint32_t{bytes[pos + 1]} << 16) |
                         (uint32_t{bytes[pos + 2]} << 8) | bytes[pos + 3];
    const unsigned char* type = bytes.data() + pos + 4;
    // pHYs has to stand before the image data, so there is no point in looking further.
    if (std::memcmp(type, "IDAT", 4) == 0) break;
    if (std::memcmp(type, "pHYs", 4) == 0 && len == 9 && pos + 8 + 9 <= bytes.size()) {
      const unsigned char* d = bytes.data() + pos + 8;
      const uint32_t ppu_y = (uint32_t{d[4]} << 24) | (uint32_t{d[5]} << 16) | (uint32_t{d[6]} << 8) | d[7];
      // 7717 pixels per metre give 7717 * 0.0254 = 196 dpi. With any other unit the chunk states
      // just an aspect ratio, and 0 makes the caller use its fallback.
      return d[8] == 1 ? ppu_y * 0.0254 : 0;  // unit 1: per metre
    }
    // Ends the walk at a length larger than the file, before it is added to pos.
    if (len > bytes.size()) break;
    pos += 12 + static_cast<size_t>(len);
  }
  return 0;
}

// The next token of a netpbm header (skipping blanks and # comments).
bool PnmNumber(Bytes b, size_t* pos, long* value) {
  // Blanks and comments may alternate, so the loop runs until something else turns up. A comment
  // ends at LF or CR, which the next round skips as a blank.
  while (*pos < b.size()) {
    const unsigned char c = b[*pos];
    if (c == '#') {
      while (*pos < b.size() && b[*pos] != '\n' && b[*pos] != '\r') ++*pos;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      ++*pos;
    } else {
      break;
    }
  }
  if (*pos >= b.size() || b[*pos] < '0' || b[*pos] > '9') return false;
  long v = 0;
  while (*pos < b.size() && b[*pos] >= '0' && b[*pos] <= '9') {
    v = v * 10 + (b[*pos] - '0');
    // Tested after each digit, so v cannot overflow however long the run of digits is. On failure
    // *value is untouched, but *pos may have moved.
    if (v > 1000000) return false;
    ++*pos;
  }
  *value = v;
  return true;
}

// One netpbm image from *pos; *pos ends after it.
Result ReadPnmImage(Bytes b, size_t* pos, std::string_view name, Resolution unstated, FaxPage* page) {
  if (*pos + 2 > b.size() || b[*pos] != 'P' || b[*pos + 1] < '1' || b[*pos + 1] > '6')
    return Damaged(name, "netpbm", "no netpbm magic number");
  const int kind = b[*pos + 1] - '0';
  *pos += 2;
  long width = 0, height = 0, maxval = 1;
  if (!PnmNumber(b, pos, &width) || !PnmNumber(b, pos, &height))
    return Damaged(name, "netpbm", "bad header");
  // Bitmaps (P1 and P4) have no maximum value in their header; reading one would swallow the first
  // pixels.
  const bool bitmap = kind == 1 || kind == 4;
  if (!bitmap && (!PnmNumber(b, pos, &maxval) || maxval < 1 || maxval > 65535))
    return Damaged(name, "netpbm", "bad maximum value");
  if (Result r = CheckImageSize(name, width, height); !r) return r;
  const bool raw = kind >= 4;
  // Exactly one byte is skipped: the pixel data is binary, and its first byte may itself look like
  // a blank.
  if (raw) ++*pos;  // the one blank after the header
  const int channels = kind == 3 || kind == 6 ? 3 : 1;
  // Samples above 255 take two bytes in the raw kinds, high byte first.
  const int sample_bytes = maxval > 255 ? 2 : 1;
  *page = ImagePage(static_cast<int>(height), unstated);
  std::vector<uint8_t> grey(static_cast<size_t>(width));
  std::vector<unsigned char> bits(static_cast<size_t>((width + 7) / 8));
  // Plain kinds hold samples as decimal text, raw kinds as bytes. False means that no further
  // sample could be read.
  auto sample = [&](long* v) -> bool {
    if (!raw) return PnmNumber(b, pos, v);
    if (*pos + static_cast<size_t>(sample_bytes) > b.size()) return false;
    *v = sample_bytes == 2 ? (long{b[*pos]} << 8) | b[*pos + 1] : b[*pos];
    *pos += static_cast<size_t>(sample_bytes);
    return true;
  };
  for (int y = 0; y < height; ++y) {
    // Made only when the data ends: not a string for every row.
    auto ends = [&] { return Damaged(name, "netpbm", "image data ends at line " + std::to_string(y)); };
    if (kind == 4) {
      if (*pos + bits.size() > b.size()) return ends();
      // Raw PBM rows already have FaxPage's form, 1 for black with the leftmost pixel in the top
      // bit, so they need no grey step.
      PutBitRow(page, y, b.data() + *pos, static_cast<int>(width));
      *pos += bits.size();
      continue;
    }
    for (long x = 0; x < width; ++x) {
      long lum = 0;
      if (kind == 1) {
        // Plain PBM digits may stand without blanks between them.
        while (*pos < b.size() && (b[*pos] != '0' && b[*pos] != '1')) ++*pos;
        if (*pos >= b.size()) return ends();
        // In PBM a 1 is black, the reverse of grey values, where 0 is black.
        lum = b[(*pos)++] == '1' ? 0 : 255;
      } else {
        long sum = 0;
        for (int c = 0; c < channels; ++c) {
          long v;
          if (!sample(&v)) return ends();
          // The colour weights add up to 1000 and a single grey channel gets 1000 by itself, so
          // one division below suits both.
          sum += v * (c == 0 && channels == 3 ? 299 : c == 1 ? 587 : c == 2 ? 114 : 1000);
        }
        // Scales to 0..255: a grey sample of 7 with maximum 15 gives 7000 * 255 / 15000 = 119.
        lum = sum * 255 / (maxval * 1000);
      }
      // A plain sample may be larger than the stated maximum; the clamp makes it white instead of
      // letting the cast wrap it to a dark value.
      grey[static_cast<size_t>(x)] = static_cast<uint8_t>(std::clamp(lum, 0L, 255L));
    }
    PutGreyRow(page, y, grey.data(), static_cast<int>(width));
  }
  return Result::Ok();
}

// Appends the page after its reader has succeeded, so a failed read leaves *pages unchanged.
template <typename PageReader>
Result ReadOnePage(std::vector<FaxPage>* pages, PageReader read) {
  FaxPage page;
  if (Result r = read(&page); !r) return r;
  pages->push_back(std::move(page));
  return Result::Ok();
}

}  // namespace

Result ReadPcxBytes(Bytes bytes, std::string_view name, Resolution unstated,
                    std::vector<FaxPage>* pages) {
  return ReadOnePage(pages,
                     [&](FaxPage* p) { return ReadPcxPage(bytes, name, unstated, p); });
}

Result ReadDcxBytes(Bytes bytes, std::string_view name, Resolution unstated,
                    std::vector<FaxPage>* pages) {
  flipset::DcxTable table{};
  flipset::DecodeDcxTable(bytes, &table);
  int bad = 0;
  // The table is checked as a whole against the file's size before any page is decoded; bad
  // receives the number of the page that does not fit.
  switch (flipset::DcxCheckTable(table, static_cast<int64_t>(bytes.size()), &bad)) {
    case flipset::DcxTableCheck::kOk:
      break;
    case flipset::DcxTableCheck::kNotDcx:
      return Damaged(name, "DCX", "no DCX magic number");
    case flipset::DcxTableCheck::kTooManyPages:
      return Result::Error(kPagesTooLarge, std::string(name) + ": more than " +
                                               std::to_string(flipset::kDcxMaxPages) + " pages");
    case flipset::DcxTableCheck::kDamagedPage:
      return Damaged(name, "DCX", "page " + std::to_string(bad) + " lies outside the file");
  }
  const int count = flipset::DcxPageCount(table);
  if (count == 0) return Damaged(name, "DCX", "no pages");
  // Pages gather here first, so one damaged page fails the document without leaving the earlier
  // ones in *pages.
  std::vector<FaxPage> read;
  for (int k = 1; k <= count; ++k) {
    flipset::DcxPage extent;
    if (flipset::DcxPageExtent(table, k, static_cast<int64_t>(bytes.size()), &extent) !=
        flipset::DcxPageCheck::kOk)
      return Damaged(name, "DCX", "page " + std::to_string(k) + " lies outside the file");
    // Tells the user which page failed: "x.dcx page 3: damaged PCX file".
    const std::string page_name = std::string(name) + " page " + std::to_string(k);
    FaxPage page;
    // Each page is a complete PCX file inside the DCX, so the single-page reader gets just its
    // slice.
    if (Result r = ReadPcxPage(bytes.subspan(extent.offset, extent.length), page_name, unstated, &page); !r)
      return r;
    read.push_back(std::move(page));
  }
  for (auto& p : read) pages->push_back(std::move(p));
  return Result::Ok();
}

Result ReadCfaxBytes(Bytes bytes, std::string_view name, std::vector<FaxPage>* pages) {
  return ReadOnePage(pages, [&](FaxPage* p) { return ReadCfaxPage(bytes, name, p); });
}

Result ReadPngBytes(Bytes bytes, std::string_view name, Resolution unstated,
                    std::vector<FaxPage>* pages) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Reads the header but no pixels yet, so the size can be checked before the image buffer is
  // allocated.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return Damaged(name, "PNG", image.message);
  if (Result r = CheckImageSize(name, image.width, image.height); !r) {
    // Needed on this path because png_image_finish_read, which frees libpng's state itself, is not
    // reached.
    png_image_free(&image);
    return r;
  }
  // Set before PNG_IMAGE_SIZE, which depends on it. libpng then converts any PNG to one grey byte
  // per pixel.
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  // Transparent parts are laid over white, the colour of the paper.
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, grey.data(), 0, nullptr))
    return Damaged(name, "PNG", image.message);
  // libpng's simple reader does not hand out the pHYs chunk, so it is looked up in the raw bytes.
  const double dpi = PngVerticalDpi(bytes);
  FaxPage page = ImagePage(static_cast<int>(image.height), dpi > 0 ? ResolutionOfDpi(dpi) : unstated);
  for (int y = 0; y < page.height; ++y)
    PutGreyRow(&page, y, grey.data() + static_cast<size_t>(y) * image.width, static_cast<int>(image.width));
  pages->push_back(std::move(page));
  return Result::Ok();
}

Result ReadNetpbmBytes(Bytes bytes, std::string_view name, Resolution unstated,
                       std::vector<FaxPage>* pages) {
  std::vector<FaxPage> read;
  size_t pos = 0;
  // The body runs at least once, so empty input is reported as having no magic number. Afterwards
  // a "P" with at least one byte behind it starts another image, and other trailing bytes are
  // ignored.
  do {
    if (static_cast<int>(read.size()) >= kMaxDocumentPages)
      return Result::Error(kPagesTooLarge, std::string(name) + ": too many pages");
    FaxPage page;
    if (Result r = ReadPnmImage(bytes, &pos, name, unstated, &page); !r) return r;
    read.push_back(std::move(page));
    // Further images may follow (netpbm streams); blanks between them.
    while (pos < bytes.size() && std::strchr(" \t\r\n\f\v", bytes[pos]) && bytes[pos] != 0) ++pos;
  } while (pos + 1 < bytes.size() && bytes[pos] == 'P');
  for (auto& p : read) pages->push_back(std::move(p));
  return Result::Ok();
}

}  // namespace faxgate::boards
