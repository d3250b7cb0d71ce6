// Receive log reader of the CFAX pass: \CFAX\INCOMING.CFX of any content,
// routed to the printer (nothing but the pass itself runs). Every page the
// board received is still there afterwards, once, in \CFAX\, INCOMING\ or
// OUTTRAY\; INLIST holds whole items only.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cfax/gateway_pass.h"
#include "cfax/inbound_routing.h"
#include "lib/list_format.h"
#include "lib/setup_store.h"
#include "tests/fuzz/fuzz_site.h"

using namespace faxgate;

namespace {

// CFAX page files: a header, then one black line per "b".
std::string Page(int lines) {
  std::string page(100, '\0');
  page[0] = '\x80';
  page[1] = '\x01';
  page[2] = '\x40';
  page[3] = '\x02';
  page += '\x69';
  for (int k = 0; k < lines; ++k) page += std::string("\x01\x5B\x01\x69", 4);
  return page;
}

const char* const kPageNames[] = {"CFAX/RXA.001", "CFAX/RXB.001", "CFAX/RXB.002"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterFuzzPassSite("Printer", "-m1");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FreshFolders({"KVS/INCOMING", "KVS/OUTTRAY", "KVS/TRANSITLIST", "KVS/LOG", "CFAX"});
  std::vector<std::string> pages;
  for (int k = 0; k < 3; ++k) {
    pages.push_back(Page(k + 1));
    fuzz::WriteSiteFile(kPageNames[k], pages.back());
  }
  fuzz::WriteSiteFile("CFAX/INCOMING.CFX", fuzz::AsText({data, size}));
  ResetSetupCacheForTest();

  cfax::PassContext pass;
  pass.administrator = "GATEADMIN";
  cfax::faxinroute(&pass);

  const std::vector<std::string> found = fuzz::FileContents({"CFAX", "KVS/INCOMING", "KVS/OUTTRAY"});
  for (const std::string& page : pages)
    if (std::count(found.begin(), found.end(), page) != 1) abort();
  std::error_code none;
  const auto inlist_size = std::filesystem::file_size(fuzz::SitePath("KVS/TRANSITLIST/INLIST"), none);
  if (!none && inlist_size >= kListHeaderSize && (inlist_size - kListHeaderSize) % kListItemSize != 0) abort();
  return 0;
}
