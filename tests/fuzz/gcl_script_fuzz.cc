// GCL script reader of the GammaLink board substitute: SUBMIT.CMD of any
// content, with a second script it may RUN (the first two bytes say where
// it starts), a page list and a page to name. A run ends with a status of
// 0 to 255, and its jobs are in the queue store exactly when it ended
// with 0: all of them, nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "boards/gammalink/gcl.h"
#include "boards/gammalink/queue_store.h"
#include "boards/pages/page_files.h"
#include "tests/fuzz/fuzz_site.h"

using namespace faxgate;

namespace {

std::string& PageBytes() {
  static std::string page;
  return page;
}

size_t StoredJobs() {
  boards::gamma::QueueStore store;
  if (!boards::gamma::LoadStore(&store)) abort();
  return store.records.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterFuzzSite();
  const boards::FaxPage white = boards::FaxPage::White(boards::kFaxWidth, 8, boards::Resolution::kFine);
  if (!boards::WriteFaxTiff(fuzz::SitePath("PAGE.TIF").string(), {&white, 1}, boards::FaxCoding::kG4)) abort();
  PageBytes() = fuzz::ReadSiteFile("PAGE.TIF");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view rest = fuzz::AsText({data + 2, size - 2});
  const size_t split = std::min(rest.size(), static_cast<size_t>(data[0] | (data[1] << 8)));
  fuzz::FreshFolder("GAMMA/QUEUE");
  fuzz::FreshFolder("KVS/OUTGOING");
  fuzz::WriteSiteFile("KVS/SUBMIT.CMD", rest.substr(0, split));
  fuzz::WriteSiteFile("KVS/PATCH.GCL", rest.substr(split));
  fuzz::WriteSiteFile("KVS/OUTGOING/F001P001.TIF", PageBytes());
  fuzz::WriteSiteFile("KVS/OUTGOING/WP000001.LST", "C:\\KVS\\OUTGOING\\F001P001.TIF\r\n");

  const boards::gamma::GclOutcome out = boards::gamma::RunGclScript("SUBMIT.CMD");
  if (out.exit_status < 0 || out.exit_status > 255) abort();
  if (out.jobs_queued < 0 || (out.jobs_queued > 0 && out.exit_status != 0)) abort();
  if (StoredJobs() != static_cast<size_t>(out.jobs_queued)) abort();
  return 0;
}
