// The converter's line codecs on their own, in memory: nanoseconds per row
// for each of the four codecs over text-like fine pages, so that a change
// to one of them can be weighed without the file system's noise.
//
//   bench_flipset_codecs [pages]     (20 unless given)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "bench/fax_page_generator.h"
#include "flipset/cfax_codec.h"
#include "flipset/pcx_codec.h"

namespace {

using faxgate::bench::FaxPageGenerator;
using faxgate::bench::kFinePageLines;
using faxgate::bench::kPageRowBytes;

// Encoded lines one after another, with where each starts.
struct Coded {
  std::vector<unsigned char> bytes;
  // Filled with one entry per row plus a closing one equal to bytes.size(), so row y occupies
  // starts[y] up to starts[y + 1], the last row included.
  std::vector<size_t> starts;
};

// Runs fn five times and divides the shortest run by rows, so fn must work through exactly that
// many rows per call, and rows must not be zero.
template <typename Fn>
double BestNanosPerRow(size_t rows, Fn fn) {
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    // Round 0 has to be taken unconditionally, because best starts at 0 and no measured time would
    // be below it.
    if (round == 0 || ns < best) best = ns;
  }
  return best / static_cast<double>(rows);
}

}  // namespace

int main(int argc, char** argv) {
  // Text that atoi can't read gives 0, which is raised to 1, so there is at least one page and the
  // division by rows holds.
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  FaxPageGenerator gen(20240601);
  std::vector<unsigned char> bits;
  for (int k = 0; k < pages; ++k) {
    std::vector<unsigned char> page = gen.Page(k, kFinePageLines);
    bits.insert(bits.end(), page.begin(), page.end());
  }
  // With the default 20 pages of 2200 lines this is 44,000 rows, or 9,504,000 bytes of bitmap.
  const size_t rows = bits.size() / kPageRowBytes;
  auto row = [&](size_t y) {
    // The span points into bits without copying, so bits must not grow once rows are being handed
    // out.
    return std::span<const unsigned char>(bits.data() + y * kPageRowBytes, kPageRowBytes);
  };

  Coded cfax, pcx;
  // Both encoders write here in turn, and the sum of the two bounds leaves room for either one's
  // longest row.
  std::vector<unsigned char> codes(flipset::CfaxCodesBound(kPageRowBytes) +
                                   flipset::PcxCodesBound(kPageRowBytes));
  for (size_t y = 0; y < rows; ++y) {
    size_t n = flipset::BMap2Cfax(codes, row(y));
    cfax.starts.push_back(cfax.bytes.size());
    cfax.bytes.insert(cfax.bytes.end(), codes.begin(), codes.begin() + static_cast<long>(n));
    n = flipset::BMap2Pcx(codes, row(y));
    pcx.starts.push_back(pcx.bytes.size());
    pcx.bytes.insert(pcx.bytes.end(), codes.begin(), codes.begin() + static_cast<long>(n));
  }
  cfax.starts.push_back(cfax.bytes.size());
  pcx.starts.push_back(pcx.bytes.size());

  // Each pass sums what it produced, so that none of it can be left out.
  size_t sink = 0;
  std::vector<unsigned char> out(kPageRowBytes);
  const double cfax_encode = BestNanosPerRow(rows, [&] {
    for (size_t y = 0; y < rows; ++y) sink += flipset::BMap2Cfax(codes, row(y));
  });
  const double pcx_encode = BestNanosPerRow(rows, [&] {
    for (size_t y = 0; y < rows; ++y) sink += flipset::BMap2Pcx(codes, row(y));
  });
  const double cfax_decode = BestNanosPerRow(rows, [&] {
    for (size_t y = 0; y < rows; ++y) {
      // This decoder gets exactly one row's codes, cut at the next row's start.
      flipset::Cfax2BMap(out, std::span<const unsigned char>(cfax.bytes).subspan(
                                  cfax.starts[y], cfax.starts[y + 1] - cfax.starts[y]),
                         faxgate::bench::kPageWidth);
      sink += out[y % kPageRowBytes];
    }
  });
  const double pcx_decode = BestNanosPerRow(rows, [&] {
    for (size_t y = 0; y < rows; ++y) {
      // Here the input runs on to the end of all the codes, so the row's end is not marked by the
      // span.
      flipset::Pcx2BMap(out, std::span<const unsigned char>(pcx.bytes).subspan(pcx.starts[y]), 1,
                        kPageRowBytes);
      sink += out[y % kPageRowBytes];
    }
  });
  std::printf("%d pages, %zu rows; CFAX %.1f bytes a row, PCX %.1f bytes a row\n", pages, rows,
              static_cast<double>(cfax.bytes.size()) / static_cast<double>(rows),
              static_cast<double>(pcx.bytes.size()) / static_cast<double>(rows));
  // Printing a digit of sink makes the sums part of the program's output, which keeps the timed
  // work from being optimised away.
  std::printf("ns a row: BMap2Cfax %.1f, Cfax2BMap %.1f, BMap2Pcx %.1f, Pcx2BMap %.1f (%zu)\n",
              cfax_encode, cfax_decode, pcx_encode, pcx_decode, sink % 10);
  return 0;
}
