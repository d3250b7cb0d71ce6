// Fax TIFF files through libtiff, in memory: the file is read whole and
// decoded from memory, and a written file is made in memory and put in
// place whole. libtiff writes the directories; the strips are our codes.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "boards/pages/ccitt_codec.h"
#include "boards/pages/documents.h"
#include "boards/pages/image_readers.h"
#include "boards/pages/page_files.h"
#include "boards/pages/page_raster.h"

namespace faxgate::boards {

namespace {

// A TIFF file in memory, for libtiff's client procedures.
struct MemoryFile {
  // A copy of the input when reading; when writing, the file as it grows under MemWrite.
  std::vector<unsigned char> bytes;
  // May lie beyond the end after a seek. MemRead then returns 0, and MemWrite fills the gap with
  // zeros.
  uint64_t pos = 0;
  std::string error;  // libtiff's first error message
};

// Near the end it hands out just what is left: with 10 bytes, pos 8 and size 4 it returns 2.
// libtiff sees the short count and treats it as a read error.
tmsize_t MemRead(thandle_t h, void* buf, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (size <= 0 || f->pos >= f->bytes.size()) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), f->bytes.size() - f->pos);
  std::memcpy(buf, f->bytes.data() + f->pos, n);
  f->pos += n;
  return static_cast<tmsize_t>(n);
}

// Writes at the end append; elsewhere they overwrite, which libtiff needs when it goes back to
// patch a directory offset. With 100 bytes, pos 98 and size 4, the vector grows to 102 and bytes
// 98 to 101 are replaced.
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(h);
  if (size <= 0) return 0;
  const auto* p = static_cast<const unsigned char*>(buf);
  const uint64_t end = f->pos + static_cast<uint64_t>(size);
  if (f->pos == f->bytes.size()) {
    f->bytes.insert(f->bytes.end(), p, p + size);  // the usual case: appending
  } else {
    if (end > f->bytes.size()) f->bytes.resize(end);
    std::memcpy(f->bytes.data() + f->pos, p, static_cast<size_t>(size));
  }
  f->pos = end;
  return size;
}

// toff_t is unsigned, so a backward step arrives as a huge number; the cast to a signed type makes
// it negative again. A target before the start is refused and leaves pos alone, while one past the
// end is allowed.
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemoryFile*>(h);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(f->pos);
  if (whence == SEEK_END) base = static_cast<int64_t>(f->bytes.size());
  const int64_t target = base + static_cast<int64_t>(off);
  if (target < 0) return static_cast<toff_t>(-1);
  f->pos = static_cast<uint64_t>(target);
  return f->pos;
}

// Nothing to release: the MemoryFile belongs to the function that opened the handle, and Finish
// still needs its bytes after the close.
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// Zero means that the file cannot be mapped, so libtiff goes through MemRead instead.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

// Keeps the first message alone, since later ones are often consequences of it, cut to 255
// characters. Returning 1 tells libtiff that the message is dealt with, so its global handler
// prints nothing.
int KeepError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
  auto* f = static_cast<MemoryFile*>(user);
  if (f->error.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, fmt, ap);
    f->error = std::string(module ? module : "") + (module ? ": " : "") + text;
  }
  return 1;
}

// Warnings are dropped and not put in f->error, because ReadTiffBytes and Finish take a non-empty
// error as failure.
int QuietWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the file on each way out of a function. For a file being written TIFFClose can still
// write through the client procedures, so the MemoryFile must be declared before the handle and
// outlive it.
struct TiffCloser {
  void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// f serves both as the client handle and as the handlers' user data, so errors during the opening
// are recorded too. The result is a null handle when libtiff refuses the file.
TiffHandle OpenMemory(MemoryFile* f, const char* mode) {
  TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(opts, KeepError, f);
  TIFFOpenOptionsSetWarningHandlerExtR(opts, QuietWarning, f);
  // Caps one allocation at 512 MiB (536,870,912 bytes), so that absurd sizes in a damaged file's
  // tags fail instead of using up memory.
  TIFFOpenOptionsSetMaxSingleMemAlloc(opts, 512 << 20);
  TIFF* t = TIFFClientOpenExt("page", mode, f, MemRead, MemWrite, MemSeek, MemClose, MemSize,
                              MemMap, MemUnmap, opts);
  // The options may go at once, as libtiff has copied what it needs during the open.
  TIFFOpenOptionsFree(opts);
  return TiffHandle(t);
}

Resolution ResolutionOf(TIFF* t, Resolution unstated) {
  float yres = 0;
  uint16_t unit = RESUNIT_INCH;
  // Written as !(yres > 0) so that a NaN counts as unstated along with zero and negative values.
  if (!TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres) || !(yres > 0)) return unstated;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Without a unit the number gives just the pixel's aspect ratio. Centimetres are converted
  // below: 77 lines per cm are 195.58 dpi, which is fine resolution.
  if (unit == RESUNIT_NONE) return unstated;
  return ResolutionOfDpi(unit == RESUNIT_CENTIMETER ? yres * 2.54 : yres);
}

Result Damaged(std::string_view name, const MemoryFile& f) {
  return Result::Error(kPagesDamaged, std::string(name) + ": damaged TIFF file" +
                                          (f.error.empty() ? "" : " (" + f.error + ")"));
}

// A one-bit, one-sample directory read a scan line at a time.
// `invert` when its zero bits are black.
Result ReadBilevel(TIFF* t, std::string_view name, const MemoryFile& f, uint32_t width, bool invert,
                   FaxPage* page) {
  const tmsize_t line = TIFFScanlineSize(t);
  if (line <= 0) return Damaged(name, f);
  std::vector<unsigned char> buf(static_cast<size_t>(line) + 8);
  // Rows are asked for strictly from top to bottom, because libtiff cannot jump about inside a
  // strip of fax codes.
  for (int y = 0; y < page->height; ++y) {
    if (TIFFReadScanline(t, buf.data(), static_cast<uint32_t>(y), 0) < 0) return Damaged(name, f);
    // FaxPage wants 1 for black, so a directory whose zero bits are black is flipped byte by byte:
    // 0x0F becomes 0xF0. Unused bits at the end of the line are flipped as well, which is why
    // PutBitRow is told the real width.
    if (invert)
      for (tmsize_t i = 0; i < line; ++i) buf[static_cast<size_t>(i)] ^= 0xFF;
    PutBitRow(page, y, buf.data(), static_cast<int>(width));
  }
  return Result::Ok();
}

// Any other directory, through libtiff's RGBA reader, made black and white.
Result ReadAnyImage(TIFF* t, std::string_view name, const MemoryFile& f, uint32_t width,
                    FaxPage* page) {
  const uint32_t height = static_cast<uint32_t>(page->height);
  // Four bytes per pixel for the whole image at once: at the limit of 40,000,000 pixels that is
  // 160 MB.
  std::vector<uint32_t> rgba(static_cast<size_t>(width) * height);
  // The top-left orientation makes row y of the buffer the page's row y; libtiff's plain call
  // would put the bottom row first. The last 0 lets decoding go on after an error, but KeepError
  // has noted it and ReadTiffBytes then refuses the file.
  if (!TIFFReadRGBAImageOriented(t, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0))
    return Damaged(name, f);
  std::vector<uint8_t> grey(width);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* px = rgba.data() + static_cast<size_t>(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = px[x];
      const unsigned a = TIFFGetA(p);
      // Luminance over a white background.
      const unsigned lum = (TIFFGetR(p) * 299 + TIFFGetG(p) * 587 + TIFFGetB(p) * 114) / 1000;
      // A fully transparent pixel (a = 0) comes out as 255, white, whatever its colour; an opaque
      // one keeps its luminance.
      grey[x] = static_cast<uint8_t>((lum * a + 255 * (255 - a)) / 255);
    }
    PutGreyRow(page, static_cast<int>(y), grey.data(), static_cast<int>(width));
  }
  return Result::Ok();
}

Result ReadDirectory(TIFF* t, std::string_view name, const MemoryFile& f, Resolution unstated,
                     FaxPage* page) {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1;
  // The two sizes have no default, so a directory lacking either is damaged. The tags read below
  // fall back to one bit and one sample.
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height))
    return Damaged(name, f);
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // Must come before ImagePage, so that the sizes in a damaged header are checked before memory is
  // taken for them.
  if (Result r = CheckImageSize(name, width, height); !r) return r;
  *page = ImagePage(static_cast<int>(height), ResolutionOf(t, unstated));
  // Stays as set here, zero bits white as is usual for fax, when the tag is absent.
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(t, TIFFTAG_PHOTOMETRIC, &photometric);
  // Tiled images are sent to the RGBA reader because TIFFReadScanline cannot read tiles. One-bit
  // palette images go there too, as their bits do not say which colour is dark.
  const bool bilevel = bits == 1 && samples == 1 && !TIFFIsTiled(t) &&
                       (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
  return bilevel ? ReadBilevel(t, name, f, width, photometric == PHOTOMETRIC_MINISBLACK, page)
                 : ReadAnyImage(t, name, f, width, page);
}

// Describes the strip that Finish writes next. libtiff takes the codes as they are, so these tags
// must agree with what the encoder made. TIFFSetField is variadic and checks no types, hence the
// casts to the widths it reads.
void SetPageTags(TIFF* t, int width, int height, Resolution resolution, FaxCoding coding, int number,
                 int count) {
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION,
               coding == FaxCoding::kG4 ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3);
  if (coding == FaxCoding::kG4)
    TIFFSetField(t, TIFFTAG_GROUP4OPTIONS, 0);
  else
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, GROUP3OPT_FILLBITS);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(LinesPerInch(resolution)));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // The whole page is one strip, which is why Finish writes strip 0 and no other.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(number), static_cast<uint16_t>(count));
  TIFFSetField(t, TIFFTAG_SOFTWARE, "faxgate");
}

}  // namespace

Result ReadTiffBytes(Bytes bytes, std::string_view name, Resolution unstated,
                     std::vector<FaxPage>* pages) {
  // Declared before the handle so that it is destroyed after it.
  MemoryFile f;
  f.bytes.assign(bytes.begin(), bytes.end());
  // The "m" turns memory mapping off.
  TiffHandle t = OpenMemory(&f, "rm");
  if (!t) return Result::Error(kPagesDamaged, std::string(name) + ": not a TIFF file");
  std::vector<FaxPage> read;
  // Opening has already loaded the first directory, so the body runs once before TIFFReadDirectory
  // moves on to the next.
  do {
    // Tested before each page is decoded: 999 pages pass, and a further directory is refused.
    if (static_cast<int>(read.size()) >= kMaxDocumentPages)
      return Result::Error(kPagesTooLarge, std::string(name) + ": more than " +
                                               std::to_string(kMaxDocumentPages) + " pages");
    FaxPage page;
    if (Result r = ReadDirectory(t.get(), name, f, unstated, &page); !r) return r;
    read.push_back(std::move(page));
  } while (TIFFReadDirectory(t.get()));
  // TIFFReadDirectory returns 0 both after the last directory and when the next one is broken; the
  // recorded error tells them apart. A file cut off in its third directory thus fails as a whole
  // instead of passing as two pages.
  if (!f.error.empty()) return Damaged(name, f);
  for (auto& p : read) pages->push_back(std::move(p));
  return Result::Ok();
}

Result ReadFaxTiff(const std::string& host_path, std::vector<FaxPage>* pages) {
  std::string bytes;
  if (Result r = ReadWholeFile(host_path, &bytes); !r) return r;
  return ReadTiffBytes(AsBytes(bytes), host_path, Resolution::kStandard, pages);
}

FaxTiffWriter::FaxTiffWriter(std::string host_path, FaxCoding coding)
    : host_path_(std::move(host_path)), coding_(coding) {}

// Encodes the page at once and keeps its height, resolution and codes for Finish; no file is
// touched yet. Messages count pages from 1. The width is fixed because Finish tags each page with
// kFaxWidth.
Result FaxTiffWriter::Add(const FaxPage& page) {
  if (page.width != kFaxWidth || page.height <= 0 || page.height > kMaxPageRows)
    return Result::Error(kPagesWriteFailed, host_path_ + ": page " + std::to_string(pages_.size() + 1) +
                                                " is not a 1728-pixel fax page");
  // The page number tag holds 16-bit values, and the total written beside each number must fit
  // too.
  if (pages_.size() >= 65535)
    return Result::Error(kPagesWriteFailed, host_path_ + ": too many pages for one file");
  scratch_.clear();
  if (coding_ == FaxCoding::kG4)
    EncodeG4(page, &scratch_);
  else
    EncodeG3(page, &scratch_);
  pages_.push_back(CodedPage{page.height, page.resolution, scratch_});
  return Result::Ok();
}

// Builds the complete file in memory and hands it over in one call at the end, so an error before
// that point writes nothing to the host path.
Result FaxTiffWriter::Finish() {
  if (pages_.empty()) return Result::Error(kPagesWriteFailed, host_path_ + ": no pages to write");
  size_t total = 0;
  for (const auto& p : pages_) total += p.codes.size();
  MemoryFile f;
  // An estimate to spare reallocations, not a limit: 3 pages with 30,000 bytes of codes reserve
  // 30,000 + 1,536 + 1,024 = 32,560 bytes.
  f.bytes.reserve(total + 512 * pages_.size() + 1024);
  {
    TiffHandle t = OpenMemory(&f, "w");
    if (!t) return Result::Error(kPagesWriteFailed, host_path_ + ": " + f.error);
    const int count = static_cast<int>(pages_.size());
    for (int k = 0; k < count; ++k) {
      CodedPage& p = pages_[static_cast<size_t>(k)];
      SetPageTags(t.get(), kFaxWidth, p.height, p.resolution, coding_, k, count);
      // The strip is written raw because the codes are already compressed. TIFFWriteDirectory ends
      // the page and begins an empty directory, so the tags have to be set anew in each round.
      if (TIFFWriteRawStrip(t.get(), 0, p.codes.data(), static_cast<tmsize_t>(p.codes.size())) < 0 ||
          !TIFFWriteDirectory(t.get()))
        return Result::Error(kPagesWriteFailed, host_path_ + ": " + f.error);
    }
  }
  // The handle is closed by now. TIFFClose returns nothing, so a failure while it finished the
  // file shows up just in f.error.
  if (!f.error.empty()) return Result::Error(kPagesWriteFailed, host_path_ + ": " + f.error);
  return WriteWholeFile(host_path_, std::string_view(reinterpret_cast<const char*>(f.bytes.data()),
                                                     f.bytes.size()));
}

// Stops at the first page that Add refuses, before anything is written; an empty span is refused
// by Finish.
Result WriteFaxTiff(const std::string& host_path, std::span<const FaxPage> pages, FaxCoding coding) {
  FaxTiffWriter writer(host_path, coding);
  for (const FaxPage& page : pages)
    if (Result r = writer.Add(page); !r) return r;
  return writer.Finish();
}

}  // namespace faxgate::boards
