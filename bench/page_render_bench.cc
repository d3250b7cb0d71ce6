// The board's text pages against ghostscript.
//
// Renders the same 50-page text letter (60 lines a page) to one fine G4
// fax TIFF twice: with the page maker's text path (FreeType glyphs, each
// page coded by our G4 coder as soon as it is typeset, libtiff's
// directories) and with ghostscript (gs -sDEVICE=tiffg4
// -r204x196) on the same text laid out in PostScript, Courier 12 points at
// 6 lines an inch on A4. Both run on one processor (the bench binds itself,
// and so the gs it starts, to one), and each is timed by the processor
// time it takes (user and system, best of several rounds), so that other
// work on a shared machine does not count; wall times are shown beside.
// The last line:
//   render: <r>x ghostscript
// r is our pages per processor second over gs's.
//
//   bench_page_render [pages]     (50 unless given)
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/host_command.h"

namespace {

namespace fs = std::filesystem;
using faxgate::boards::FaxPage;

constexpr int kLinesPerPage = 60;

const char* const kWords[] = {
    "the",      "fax",     "gateway", "sends",   "pages",      "of",     "every",  "letter",
    "to",       "a",       "remote",  "machine", "and",        "reports", "back",  "which",
    "number",   "answered", "with",   "its",     "station",    "id",     "after",  "two",
    "attempts", "in",      "forty",   "seconds", "(quoted)",   "per",    "cent",   "100%",
};

// Page k's lines: words up to 72 columns, a short last line now and then.
std::string Letter(int pages) {
  std::string text;
  uint32_t s = 20241224;
  for (int p = 0; p < pages; ++p) {
    if (p > 0) text += '\f';
    for (int l = 0; l < kLinesPerPage; ++l) {
      s = s * 1664525u + 1013904223u;
      const size_t limit = (s >> 24) % 6 == 0 ? 20 + (s >> 16) % 40 : 72;
      std::string line;
      while (true) {
        s = s * 1664525u + 1013904223u;
        const std::string w = kWords[(s >> 16) % (sizeof kWords / sizeof kWords[0])];
        if (line.size() + w.size() + 1 > limit) break;
        line += (line.empty() ? "" : " ") + w;
      }
      text += line + "\r\n";
    }
  }
  return text;
}

// The same letter as PostScript: Courier 12 on 12-point lines from the top
// of an A4 page, one showpage a page.
std::string LetterAsPostScript(const std::string& text) {
  std::string ps =
      "%!PS-Adobe-3.0\n<< /PageSize [595 842] >> setpagedevice\n"
      "/Courier findfont 12 scalefont setfont\n/L { 23 exch moveto show } def\n";
  double y = 842 - 36;
  bool open = false;
  std::string line;
  auto flush_line = [&]() {
    ps += "(";
    for (char c : line) {
      if (c == '(' || c == ')' || c == '\\') ps += '\\';
      ps += c;
    }
    ps += ") " + std::to_string(static_cast<int>(y)) + " L\n";
    y -= 12;
    line.clear();
    open = true;
  };
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      flush_line();
    } else if (c == '\f') {
      ps += "showpage\n";
      y = 842 - 36;
      open = false;
    } else {
      line += c;
    }
  }
  if (open) ps += "showpage\n";
  return ps;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double OwnCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Processor time of the children waited for so far.
double ChildCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Binds this process (and what it starts) to the first processor it may use.
void UseOneProcessor() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    std::printf("bound to processor %d\n", cpu);
    return;
  }
}

int PagesIn(const std::string& tiff) {
  std::vector<FaxPage> pages;
  return faxgate::boards::ReadFaxTiff(tiff, &pages).ok() ? static_cast<int>(pages.size()) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  UseOneProcessor();
  std::string dir_template = (fs::temp_directory_path() / "page-render-bench-XXXXXX").string();
  if (!mkdtemp(dir_template.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string dir = dir_template;
  const std::string text = Letter(pages);
  const std::string ps_path = dir + "/letter.ps";
  std::ofstream(ps_path, std::ios::binary) << LetterAsPostScript(text);

  faxgate::boards::TextLayout layout;
  layout.resolution = faxgate::boards::Resolution::kFine;
  // The first run loads the font; it is not timed.
  {
    std::vector<FaxPage> warm;
    if (!faxgate::boards::RenderText("warm", layout, &warm).ok()) return 1;
  }
  const std::string ours_path = dir + "/ours.tif";
  double ours = 1e9, ours_wall = 1e9;
  for (int round = 0; round < 7; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = OwnCpuSeconds();
    // Each page is coded as soon as it is typeset, as the text converter
    // does: one page's memory, which stays in the cache.
    faxgate::boards::FaxTiffWriter writer(ours_path, faxgate::boards::FaxCoding::kG4);
    faxgate::Result r = faxgate::boards::RenderTextPages(
        text, layout, [&writer](FaxPage& page) { return writer.Add(page); });
    if (r.ok()) r = writer.Finish();
    if (!r.ok()) {
      std::fprintf(stderr, "bench_page_render: %s\n", r.what().c_str());
      return 1;
    }
    ours = std::min(ours, OwnCpuSeconds() - cpu);
    ours_wall = std::min(ours_wall, Seconds(start));
  }
  const std::string gs_path = dir + "/gs.tif";
  double gs = 1e9, gs_wall = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu = ChildCpuSeconds();
    dos::HostCommandResult rc;
    if (dos::RunHostCommand({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=tiffg4",
                             "-r204x196", "-sOutputFile=" + gs_path, ps_path},
                            &rc) != 0 ||
        rc.exit_status != 0 || rc.signal != 0) {
      std::fprintf(stderr, "bench_page_render: gs failed\n");
      return 1;
    }
    gs = std::min(gs, ChildCpuSeconds() - cpu);
    gs_wall = std::min(gs_wall, Seconds(start));
  }
  const int ours_pages = PagesIn(ours_path), gs_pages = PagesIn(gs_path);
  std::printf("%-28s %4d pages %7.3f s cpu %7.3f s wall %8.1f pages/s %7.1f KB\n",
              "page maker text -> G4 TIFF", ours_pages, ours, ours_wall, ours_pages / ours,
              fs::file_size(ours_path) / 1e3);
  std::printf("%-28s %4d pages %7.3f s cpu %7.3f s wall %8.1f pages/s %7.1f KB\n",
              "gs PostScript -> tiffg4", gs_pages, gs, gs_wall, gs_pages / gs,
              fs::file_size(gs_path) / 1e3);
  fs::remove_all(dir);
  if (ours_pages != pages || gs_pages != pages) {
    std::fprintf(stderr, "bench_page_render: expected %d pages each\n", pages);
    return 1;
  }
  std::printf("render: %.1fx ghostscript\n", (ours_pages / ours) / (gs_pages / gs));
  return 0;
}
