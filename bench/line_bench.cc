// Sends the same 10-page fine text fax through the simulated line (a T.30
// session between the board and a simulated remote fax machine over our line
// model, both spandsp, in this process) and compares the line time of the
// audio exchanged with the wall time it took, on one processor.
//
// Usage: bench_line [rounds]
// With more than one round the best wall time counts.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/fax_page_generator.h"
#include "boards/line/board_settings.h"
#include "boards/line/lines.h"
#include "dos/host_file.h"
#include "dos/host_temp.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPages = 10;

std::vector<faxgate::boards::FaxPage> TextFax() {
  const faxgate::bench::FaxPageGenerator generator(2024);
  std::vector<faxgate::boards::FaxPage> pages;
  for (int p = 0; p < kPages; ++p) {
    faxgate::boards::FaxPage page;
    page.height = faxgate::bench::kFinePageLines;
    page.resolution = faxgate::boards::Resolution::kFine;
    page.bits = generator.Page(p, page.height);
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  dos::HostTempDirectory drive;
  if (drive.Create() != 0) {
    std::fprintf(stderr, "bench_line: no temporary folder\n");
    return 1;
  }
  const std::string root = drive.path();
  const auto pages = TextFax();
  auto line = faxgate::boards::MakeSimulatedLine(root, faxgate::boards::BoardSettings());
  double best_wall = 0;
  int line_seconds = 0;
  for (int round = 0; round < rounds; ++round) {
    faxgate::boards::CallReport report;
    const auto start = Clock::now();
    faxgate::Result r = line->Dial({"5550100", "BENCH", "", pages}, &report);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (!r.ok() || report.outcome != faxgate::boards::CallOutcome::kDelivered || report.pages_delivered != kPages) {
      std::fprintf(stderr, "bench_line: the fax was not delivered: %s\n", r.what().c_str());
      return 1;
    }
    std::printf("round %d: %d pages, %d s of line time in %.3f s\n", round + 1, report.pages_delivered,
                report.seconds, wall);
    if (round == 0 || wall < best_wall) best_wall = wall;
    line_seconds = report.seconds;
  }
  // The remote's folder holds a copy of every call; the bench keeps nothing.
  dos::RemoveHostDirectory(root + "/REMOTE/5550100");
  dos::RemoveHostDirectory(root + "/REMOTE");
  std::printf("line: %.0fx real time\n", line_seconds / best_wall);
  return 0;
}
