// Received queue reader of the GammaLink pass: RECV.GFQ of any content
// routed to the administrator with the board's pages kept as they are (no
// board program runs). Every page the board holds is still there
// afterwards, once, in the board's folder or in INCOMING\; INLIST holds
// whole items only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gammalink/inbound_routing.h"
#include "gammalink/pass_context.h"
#include "lib/list_format.h"
#include "lib/setup_store.h"
#include "lib/transit_list.h"
#include "pass/inbound_item.h"
#include "tests/fuzz/fuzz_site.h"

using namespace faxgate;

namespace {

const std::pair<const char*, const char*> kBoardPages[] = {
    {"GAMMA/RECV/A007P001.TIF", "fax 7 page 1"},
    {"GAMMA/RECV/A008P001.TIF", "fax 8 page 1"},
    {"GAMMA/RECV/A008P002.TIF", "fax 8 page 2"},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterFuzzPassSite("Administrator", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshFolders({"KVS/INCOMING", "KVS/OUTTRAY", "KVS/TRANSITLIST", "KVS/LOG", "GAMMA/RECV"});
  for (const auto& [name, content] : kBoardPages) fuzz::WriteSiteFile(name, content);
  fuzz::WriteSiteFile("KVS/RECV.GFQ", fuzz::AsText({data, size}));
  ResetSetupCacheForTest();

  gammalink::PassContext pass;
  pass.administrator = "GATEADMIN";
  pass.incoming_fax_to = "Administrator";
  pass.keep_tiff_pages = true;
  pass.gateway_root = "C:\\KVS";
  dos::StreamPtr inlist = pass::OpenInlistForRouting();
  if (!inlist) abort();
  gammalink::RouteReceivedFaxes(&pass, inlist.get(), gammalink::FlushOutcome());
  if (CloseList(std::move(inlist)) != 0) abort();

  const std::vector<std::string> found = fuzz::FileContents({"GAMMA/RECV", "KVS/INCOMING", "KVS/OUTTRAY"});
  for (const auto& page : kBoardPages)
    if (std::count(found.begin(), found.end(), page.second) != 1) abort();
  const auto inlist_size = std::filesystem::file_size(fuzz::SitePath("KVS/TRANSITLIST/INLIST"));
  if ((inlist_size - kListHeaderSize) % kListItemSize != 0) abort();
  return 0;
}
