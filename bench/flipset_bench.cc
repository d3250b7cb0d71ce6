// flipset against a plain copy and two independent image tool chains.
//
// Makes a DCX of 200 text-like fine pages, converts it to a CFAX page set
// and back with the flipset program, and in the same run times a copy of
// the DCX with cp (the floor), netpbm turning the pages one by one into G4
// TIFF (pcxtoppm | ppmtopgm | pgmtopbm | pamtotiff -g4), and ImageMagick
// turning a 20-page slice into G4 TIFF. It also times the same pages with
// every row speckled (no row repeats the one before, which the converter
// would otherwise copy), then converts sets of 10, 100 and 999 pages both
// ways and prints each run's peak memory. The last line:
//   flipset: dcx->cfax <a>x cp, cfax->dcx <b>x cp, <c>x netpbm, <d>x imagemagick
// a and b are flipset's times over the copy's; c and d flipset's pages per
// second (its slower direction) over each tool's.
//
//   bench_flipset [pages]     (200 unless given)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/fax_page_generator.h"
#include "dos/endian.h"
#include "dos/platform.h"
#include "flipset/dcx_format.h"
#include "flipset/pcx_codec.h"
#include "flipset/pcx_format.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using faxgate::bench::FaxPageGenerator;
using faxgate::bench::kFinePageLines;
using faxgate::bench::kPageRowBytes;

constexpr int kSlicePages = 20;
constexpr int kSmallSet = 10;
constexpr int kMiddleSet = 100;
constexpr int kLargeSet = 999;

// A page as a PCX file, as a fax program writes it. With speckled, every
// row has one black pixel of its own in the left margin, as a scanner's
// noise would: no row equals the row before.
std::string PcxPage(const FaxPageGenerator& gen, int page, bool speckled = false) {
  flipset::pcxfhead h;
  h.manuid = flipset::kPcxManufacturer;
  h.version = flipset::kPcxVersion;
  h.encoding = flipset::kPcxRunLength;
  h.pixbits = 1;
  h.winmaxx = faxgate::bench::kPageWidth - 1;
  h.winmaxy = kFinePageLines - 1;
  h.horires = 204;
  h.vertres = 196;
  h.planes = 1;
  h.linelen = kPageRowBytes;
  std::string file(flipset::kPcxHeadSize, '\0');
  flipset::EncodePcxHead(h, reinterpret_cast<unsigned char*>(file.data()));
  std::vector<unsigned char> bits = gen.Page(page, kFinePageLines);
  if (speckled) {
    for (int y = 0; y < kFinePageLines; ++y) {
      const int x = 8 + (y * 37 + page) % 100;
      bits[static_cast<size_t>(y) * kPageRowBytes + static_cast<size_t>(x / 8)] |=
          static_cast<unsigned char>(0x80 >> (x % 8));
    }
  }
  std::vector<unsigned char> codes(flipset::PcxCodesBound(kPageRowBytes));
  for (int y = 0; y < kFinePageLines; ++y) {
    size_t n = flipset::BMap2Pcx(
        codes, std::span<const unsigned char>(bits.data() + static_cast<size_t>(y) * kPageRowBytes,
                                              kPageRowBytes));
    file.append(reinterpret_cast<const char*>(codes.data()), n);
  }
  return file;
}

// Writes a DCX of the pages, page k taken from pages[k % pages.size()].
void WriteDcx(const std::string& path, const std::vector<std::string>& pages, int count) {
  flipset::DcxTable table{};
  table[0] = flipset::kDcxMagic;
  uint64_t offset = flipset::kDcxHeadSize;
  for (int k = 0; k < count; ++k) {
    table[static_cast<size_t>(k) + 1] = static_cast<uint32_t>(offset);
    offset += pages[static_cast<size_t>(k) % pages.size()].size();
  }
  std::array<unsigned char, flipset::kDcxHeadSize> head;
  flipset::EncodeDcxTable(table, head);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head.data()), head.size());
  for (int k = 0; k < count; ++k) {
    const std::string& p = pages[static_cast<size_t>(k) % pages.size()];
    out.write(p.data(), static_cast<std::streamsize>(p.size()));
  }
}

struct RunResult {
  int status = -1;
  double seconds = 0;
  long maxrss_kb = 0;
};

// Runs a program (no shell) and waits; its status, time and peak memory.
RunResult Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  RunResult r;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return r;
  }
  int status = 0;
  struct rusage usage = {};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.maxrss_kb = usage.ru_maxrss;
  posix_spawn_file_actions_destroy(&actions);
  return r;
}

// The best of n runs (the least disturbed by the rest of the machine).
RunResult Best(const std::vector<std::string>& args, int n) {
  RunResult best;
  for (int i = 0; i < n; ++i) {
    RunResult r = Run(args);
    if (r.status != 0) return r;
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  return best;
}

// The peak memory of a program run. A process's peak counts the memory of
// the process it was started from until it became the program, so the
// program is started from a fresh, small copy of this bench
// (--peak-memory FILE PROGRAM ARGS...), which writes the peak to FILE.
int PeakMemoryHelper(int argc, char** argv) {
  if (argc < 4) return 2;
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  while (wait4(pid, &status, 0, &usage) < 0) {
  }
  std::ofstream(argv[2]) << usage.ru_maxrss << "\n";
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

RunResult RunMeasured(const std::vector<std::string>& args) {
  std::vector<std::string> helper = {"/proc/self/exe", "--peak-memory", "PEAK.TXT"};
  helper.insert(helper.end(), args.begin(), args.end());
  RunResult r = Run(helper);
  std::ifstream("PEAK.TXT") >> r.maxrss_kb;
  return r;
}

bool HaveProgram(const std::string& name) {
  return Run({"sh", "-c", "command -v " + name + " >/dev/null 2>&1"}).status == 0;
}

std::string FirstProgram(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (HaveProgram(n)) return n;
  return "";
}

void RemoveSet(const std::string& base) {
  for (int n = 0; n <= 1000; ++n) {
    char ext[16];
    std::snprintf(ext, sizeof ext, ".%03d", n);
    fs::remove(base + ext);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int DcxPages(const std::string& path) {
  std::string file = ReadFile(path);
  if (file.size() < flipset::kDcxHeadSize) return -1;
  flipset::DcxTable table;
  flipset::DecodeDcxTable(std::span<const unsigned char>(
                              reinterpret_cast<const unsigned char*>(file.data()), file.size()),
                          &table);
  return flipset::DcxHasMagic(table) ? flipset::DcxPageCount(table) : -1;
}

void Print(const char* what, int pages, double seconds) {
  std::printf("%-34s %5d pages %9.3f s %10.1f pages/s\n", what, pages, seconds, pages / seconds);
}

int Fail(const char* what, const RunResult& r) {
  std::fprintf(stderr, "bench_flipset: %s failed (status %d)\n", what, r.status);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--peak-memory") return PeakMemoryHelper(argc, argv);
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::string flipset = std::string(FAXGATE_BIN_DIR) + "/flipset";
  std::string dir_template = (fs::temp_directory_path() / "flipset-bench-XXXXXX").string();
  if (!mkdtemp(dir_template.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dir_template;
  // The work directory is drive C: and the current directory.
  setenv("FAXGATE_DRIVE_C", dir.c_str(), 1);
  fs::current_path(dir);

  FaxPageGenerator gen(20240601);
  std::vector<std::string> pcx;
  size_t bytes = 0;
  for (int k = 0; k < pages; ++k) {
    pcx.push_back(PcxPage(gen, k));
    bytes += pcx.back().size();
  }
  WriteDcx("PAGES.DCX", pcx, pages);
  std::printf("%d text-like fine pages of %d lines: DCX %.1f MB, %.1f KB a page\n", pages,
              kFinePageLines, static_cast<double>(fs::file_size("PAGES.DCX")) / 1e6,
              static_cast<double>(bytes) / pages / 1e3);
  std::printf("%d processors for the converter's threads\n", dos::ProcessorsAvailable());

  // The floor: copying the DCX.
  RunResult cp = Best({"cp", "PAGES.DCX", "COPY.DCX"}, 7);
  if (cp.status != 0) return Fail("cp", cp);
  Print("cp of the DCX", pages, cp.seconds);

  RunResult there = Best({flipset, "PAGES.DCX", "OUT"}, 5);
  if (there.status != 0) return Fail("flipset dcx->cfax", there);
  Print("flipset dcx->cfax", pages, there.seconds);
  RunResult back = Best({flipset, "OUT", "BACK.DCX"}, 5);
  if (back.status != 0) return Fail("flipset cfax->dcx", back);
  Print("flipset cfax->dcx", pages, back.seconds);
  if (DcxPages("BACK.DCX") != pages) {
    std::fprintf(stderr, "bench_flipset: the DCX made has %d pages\n", DcxPages("BACK.DCX"));
    return 1;
  }
  const double flip_pps = pages / std::max(there.seconds, back.seconds);

  // netpbm, page by page, each page cut from the DCX beforehand.
  double netpbm_pps = 0;
  if (HaveProgram("pcxtoppm") && HaveProgram("pamtotiff")) {
    for (int k = 0; k < pages; ++k) {
      std::ofstream out("P" + std::to_string(k) + ".PCX", std::ios::binary);
      out.write(pcx[static_cast<size_t>(k)].data(),
                static_cast<std::streamsize>(pcx[static_cast<size_t>(k)].size()));
    }
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < pages; ++k) {
      const std::string p = "P" + std::to_string(k);
      RunResult r =
          Run({"sh", "-c",
               "pcxtoppm " + p + ".PCX | ppmtopgm | pgmtopbm 2>/dev/null | pamtotiff -g4 >" + p +
                   ".TIF"});
      if (r.status != 0) return Fail("netpbm", r);
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Print("netpbm to G4 TIFF, page by page", pages, s);
    netpbm_pps = pages / s;
  } else {
    std::printf("netpbm to G4 TIFF: not installed\n");
  }

  // ImageMagick on a slice: with its default resource policy it refuses a
  // file of hundreds of fine pages.
  double magick_pps = 0;
  const std::string convert = FirstProgram({"convert-im6.q16", "convert-im6", "magick"});
  if (!convert.empty()) {
    const int slice = std::min(kSlicePages, pages);
    WriteDcx("SLICE.DCX", pcx, slice);
    RunResult r = Run({convert, "SLICE.DCX", "-compress", "Group4", "SLICE.TIF"});
    if (r.status != 0) return Fail("ImageMagick", r);
    Print("ImageMagick to G4 TIFF, 20 pages", slice, r.seconds);
    magick_pps = slice / r.seconds;
  } else {
    std::printf("ImageMagick to G4 TIFF: not installed\n");
  }

  // The same pages, each row speckled so that none repeats the row before.
  RunResult speck_there, speck_back;
  {
    std::vector<std::string> speckled;
    for (int k = 0; k < pages; ++k) speckled.push_back(PcxPage(gen, k, true));
    WriteDcx("SPECKLE.DCX", speckled, pages);
    speck_there = Best({flipset, "SPECKLE.DCX", "SPK"}, 5);
    if (speck_there.status != 0) return Fail("flipset dcx->cfax, speckled", speck_there);
    speck_back = Best({flipset, "SPK", "SPKBACK.DCX"}, 5);
    if (speck_back.status != 0) return Fail("flipset cfax->dcx, speckled", speck_back);
    Print("flipset dcx->cfax, speckled rows", pages, speck_there.seconds);
    Print("flipset cfax->dcx, speckled rows", pages, speck_back.seconds);
    RemoveSet("SPK");
  }

  // Peak memory against the page count.
  RemoveSet("OUT");
  WriteDcx("SMALL.DCX", pcx, kSmallSet);
  WriteDcx("MIDDLE.DCX", pcx, kMiddleSet);
  WriteDcx("LARGE.DCX", pcx, kLargeSet);
  RunResult small_there = RunMeasured({flipset, "SMALL.DCX", "SMALL"});
  RunResult small_back = RunMeasured({flipset, "SMALL", "SMALLB.DCX"});
  RunResult middle_there = RunMeasured({flipset, "MIDDLE.DCX", "MIDDLE"});
  RunResult middle_back = RunMeasured({flipset, "MIDDLE", "MIDDLEB.DCX"});
  RunResult large_there = RunMeasured({flipset, "LARGE.DCX", "LARGE"});
  RunResult large_back = RunMeasured({flipset, "LARGE", "LARGEB.DCX"});
  if (small_there.status || small_back.status || middle_there.status || middle_back.status ||
      large_there.status || large_back.status || DcxPages("LARGEB.DCX") != kLargeSet)
    return Fail("flipset on the 999-page set", large_there.status ? large_there : large_back);
  std::printf(
      "peak memory, dcx->cfax: %d pages %ld KB, %d pages %ld KB, %d pages %ld KB (%.1f s)\n",
      kSmallSet, small_there.maxrss_kb, kMiddleSet, middle_there.maxrss_kb, kLargeSet,
      large_there.maxrss_kb, large_there.seconds);
  std::printf(
      "peak memory, cfax->dcx: %d pages %ld KB, %d pages %ld KB, %d pages %ld KB (%.1f s)\n",
      kSmallSet, small_back.maxrss_kb, kMiddleSet, middle_back.maxrss_kb, kLargeSet,
      large_back.maxrss_kb, large_back.seconds);

  fs::current_path(fs::temp_directory_path());
  std::error_code ec;
  fs::remove_all(dir, ec);

  auto ratio = [](double v) {
    char text[32];
    if (v > 0) {
      std::snprintf(text, sizeof text, "%.1f", v);
    } else {
      std::snprintf(text, sizeof text, "n/a");
    }
    return std::string(text);
  };
  std::printf("speckled rows: dcx->cfax %sx cp, cfax->dcx %sx cp\n",
              ratio(speck_there.seconds / cp.seconds).c_str(),
              ratio(speck_back.seconds / cp.seconds).c_str());
  std::printf("flipset: dcx->cfax %sx cp, cfax->dcx %sx cp, %sx netpbm, %sx imagemagick\n",
              ratio(there.seconds / cp.seconds).c_str(), ratio(back.seconds / cp.seconds).c_str(),
              ratio(netpbm_pps > 0 ? flip_pps / netpbm_pps : 0).c_str(),
              ratio(magick_pps > 0 ? flip_pps / magick_pps : 0).c_str());
  return 0;
}
