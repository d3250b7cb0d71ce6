// CFAX page reader: a page file of any content, read through the file
// layer with a buffer of a chosen size, a chosen number of rows per call.
// Every line must come from data (at most one line per byte), and every
// decoded row must survive encoding and decoding unchanged.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "flipset/cfax_codec.h"
#include "flipset/cfax_file.h"
#include "tests/fuzz/fuzz_drive.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  faxgate::fuzz::EnterFuzzDrive();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const unsigned mode = data[0];
  std::string file;
  if (mode & 0x80) {  // the whole file as given, header included
    file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {            // a good header, then the page data as given
    std::string head(flipset::kCfxHeadSize, '\0');
    head[0] = '\x80';
    head[1] = '\x01';
    head[2] = '\x40';
    head[3] = '\x02';
    file = head + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  {
    std::ofstream out("PAGE.001", std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  // The line decoder alone, into a row of exactly its size: any codes, any
  // pixel count, never a byte outside.
  {
    std::vector<unsigned char> row(1 + (size * 7 + mode) % 230, 0x5A);
    const int npixels = static_cast<int>(mode * 13) - 200;
    size_t used = flipset::Cfax2BMap(row, std::span<const unsigned char>(data + 1, size - 1), npixels);
    if (used > size - 1) abort();
  }
  static const int kBufSizes[] = {8, 16, 100, 2048};
  std::vector<unsigned char> buffer(kBufSizes[mode & 3]);
  const int per_call = 1 + static_cast<int>((mode >> 2) & 7);

  flipset::cfxfile f{};
  f.wbuffer = buffer.data();
  f.wbufsize = static_cast<int>(buffer.size());
  if (!flipset::OpenCFXFile(&f, "PAGE.001", flipset::kCfxRead)) return 0;
  // One row more than asked lives past the pixmap's bitmap: never touched.
  std::vector<unsigned char> bitmap((per_call + 1) * flipset::kFaxLineBytes, 0xA5);
  flipset::pixmap pm{flipset::kFaxLinePixels, per_call, flipset::kFaxLineBytes, 1, 1,
                     std::span<unsigned char>(bitmap.data(), per_call * flipset::kFaxLineBytes)};
  size_t lines = 0;
  while (true) {
    int n = flipset::ReadCFXLines(&f, pm);
    if (n < 0 || n > per_call) abort();
    lines += static_cast<size_t>(n);
    if (lines > file.size()) abort();  // a line without data
    for (int k = 0; k < n; ++k) {
      auto row = pm.Row(k);
      std::vector<unsigned char> codes(flipset::CfaxCodesBound(row.size()));
      codes.resize(flipset::BMap2Cfax(codes, row));
      std::vector<unsigned char> back(row.size());
      flipset::Cfax2BMap(back, codes, flipset::kFaxLinePixels);
      if (!std::equal(back.begin(), back.end(), row.begin())) abort();
    }
    if (n < per_call) break;
  }
  for (size_t i = per_call * flipset::kFaxLineBytes; i < bitmap.size(); ++i)
    if (bitmap[i] != 0xA5) abort();
  if (flipset::ReadCFXLines(&f, pm) != 0) abort();  // an ended page stays ended
  (void)flipset::CloseCFXFile(&f);
  return 0;
}
