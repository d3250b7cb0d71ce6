// PCX page reader: a PCX file of any content, with its bits per pixel and
// planes steered to every kind the reader takes (and a few it refuses),
// read from a file through a buffer of a chosen size and from memory, a
// chosen number of rows per call. Both must give the same rows; no row
// past the pixmap is touched; every line comes from data; an ended page
// stays ended.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "flipset/pcx_file.h"
#include "flipset/pcx_format.h"
#include "tests/fuzz/fuzz_drive.h"

namespace {

// Bits per pixel and planes: the kinds PCX writers make, then some no
// writer makes.
constexpr struct {
  uint8_t pixbits, planes;
} kKinds[] = {{1, 1}, {1, 3}, {1, 4}, {2, 1}, {4, 1}, {8, 1}, {8, 3}, {8, 2}, {4, 3}, {16, 1}};
constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

constexpr int kBufSizes[] = {1, 64, 2048, 65536};

// Reads every line; the rows read, one after the other.
std::vector<unsigned char> ReadAll(flipset::pcxfile* f, int width, int per_call) {
  const int rowbytes = flipset::RowBytes(1, width > 0 ? width : 1);
  std::vector<unsigned char> all;
  // One row more than asked lives past the pixmap's bitmap: never touched.
  std::vector<unsigned char> bitmap(static_cast<size_t>(per_call + 1) * rowbytes, 0xA5);
  flipset::pixmap pm{width, per_call, rowbytes, 1, 1,
                     std::span<unsigned char>(bitmap.data(), static_cast<size_t>(per_call) * rowbytes)};
  for (;;) {
    int n = flipset::ReadPCXLines(f, pm);
    if (n < 0 || n > per_call) abort();
    all.insert(all.end(), bitmap.begin(), bitmap.begin() + static_cast<long>(n) * rowbytes);
    if (n < per_call) break;
  }
  for (size_t i = static_cast<size_t>(per_call) * rowbytes; i < bitmap.size(); ++i)
    if (bitmap[i] != 0xA5) abort();
  if (flipset::ReadPCXLines(f, pm) != 0) abort();  // an ended page stays ended
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  faxgate::fuzz::EnterFuzzDrive();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const unsigned mode = data[0];
  std::vector<unsigned char> file(data + 1, data + size);
  if (file.size() >= flipset::kPcxHeadSize && (mode & 0x80) == 0) {
    const auto& kind = kKinds[(mode & 0x0F) % kKindCount];  // bits 0-3
    file[flipset::pcxhead::kPixBits] = kind.pixbits;
    file[flipset::pcxhead::kPlanes] = kind.planes;
    file[flipset::pcxhead::kEncoding] = flipset::kPcxRunLength;
  }
  {
    std::ofstream out("PAGE.PCX", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  // Bits of the first byte: 0-3 the kind, 4-5 the buffer size, 6 rows per
  // call, 7 the header as given.
  std::vector<unsigned char> buffer(static_cast<size_t>(kBufSizes[(mode >> 4) & 3]));
  const int per_call = (mode & 0x40) ? 5 : 1;

  flipset::pcxfile m{};
  const bool in_memory = flipset::OpenPCXMemory(&m, file) != nullptr;
  flipset::pcxfile f{};
  f.wbuffer = buffer.data();
  f.wbufsize = static_cast<int>(buffer.size());
  const bool from_file = flipset::OpenPCXFile(&f, "PAGE.PCX", flipset::kPcxRead) != nullptr;
  if (in_memory != from_file) abort();
  if (!in_memory) return 0;
  // Rows as wide as the header says (a narrower pixmap is cut the same
  // way by both).
  const int width = f.xsize > 0 && f.xsize <= 4096 ? f.xsize : 1 + data[size - 1] % 300;
  const std::vector<unsigned char> a = ReadAll(&m, width, per_call);
  const std::vector<unsigned char> b = ReadAll(&f, width, per_call);
  if (a != b) abort();
  const size_t rowbytes = static_cast<size_t>(flipset::RowBytes(1, width > 0 ? width : 1));
  if (a.size() / rowbytes > file.size()) abort();  // a line without data
  if (flipset::ClosePCXFile(&m) != 0 || flipset::ClosePCXFile(&f) != 0) abort();
  return 0;
}
