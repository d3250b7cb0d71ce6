// The page conversions in memory, as the worker threads run them, against
// the same conversions through files: any page, PCX or CFAX, must give the
// same result code and the same bytes both ways. The first byte chooses
// the direction; the rest is the page file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dos/fileops.h"
#include "dos/keyboard.h"
#include "flipset/converter.h"
#include "tests/fuzz/fuzz_drive.h"

namespace {

std::vector<unsigned char> ReadBack(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  faxgate::fuzz::EnterFuzzDrive();
  // No key is ever typed.
  dos::SetKeySourceForTest(dos::KeySource{[] { return false; }, [] { return -1; }});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool from_pcx = data[0] & 1;
  const std::span<const unsigned char> page(data + 1, size - 1);
  const char* in = from_pcx ? "IN.PCX" : "IN.001";
  const char* out = from_pcx ? "OUT.001" : "OUT.PCX";
  {
    std::ofstream file(in, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(page.data()),
               static_cast<std::streamsize>(page.size()));
  }
  dos::DeleteFile(out);
  flipset::AbortFlag = 0;
  std::vector<unsigned char> made;
  int lines = -1;
  int in_memory, through_files;
  if (from_pcx) {
    in_memory = flipset::PcxPageToCfx(page, 0, &made, &lines);
    through_files = flipset::Pcx2CfxFile(in, out, 0);
  } else {
    in_memory = flipset::CfxPageToPcx(page, &made, &lines);
    through_files = flipset::Cfx2PcxFile(in, out, 0);
  }
  if (in_memory != through_files) abort();
  if (in_memory != flipset::kFlipOk) return 0;
  if (lines < 0 || static_cast<size_t>(lines) > page.size()) abort();  // a line without data
  if (made != ReadBack(out)) abort();
  return 0;
}
