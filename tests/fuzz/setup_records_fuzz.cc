// Setup store reader: ADM.WDP and SRV.WDP of any content (the first two
// bytes say where the admin file ends). Every getter answers within its
// documented range, whatever the files hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/setup_format.h"
#include "lib/setup_store.h"
#include "tests/fuzz/fuzz_site.h"

using namespace faxgate;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterFuzzSite();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string_view rest = fuzz::AsText({data + 2, size - 2});
  // The admin file is whole more often than not: its record size comes
  // from the low bits, its damage from the rest.
  const size_t split = std::min(rest.size(), static_cast<size_t>(data[0] | (data[1] << 8)) % 4096);
  fuzz::FreshFolder("KVS/SETUP");
  if (!(data[0] & 0x80) || split > 0) fuzz::WriteSiteFile("KVS/SETUP/ADM.WDP", rest.substr(0, split));
  fuzz::WriteSiteFile("KVS/SETUP/SRV.WDP", rest.substr(split));
  ResetSetupCacheForTest();

  const Result loaded = LoadAdminSetup();
  std::string text;
  GetAdministrator(&text);
  GetIncomingFaxTo(&text);
  GetPrinterDriver(&text);
  const int minutes = GetWatchdogMinutes();
  if (minutes < 5 || minutes > 10080) abort();
  for (int service_class = 0; service_class <= kClassAny; ++service_class) {
    std::vector<std::string> names;
    (void)ListServices(&names, service_class);
    if (names.size() > kMaxServices) abort();
    for (const std::string& name : names) {
      if (name.empty() || name.size() > 8) abort();
      std::string number;
      GetServiceFaxNumber(&number, name);
      const int attempts = GetServiceMaxAttempts(name);
      if (attempts > 20 || attempts == 0) abort();
    }
  }
  GetDialPrefix(&text);
  GetVoiceNumber(&text);
  std::string top, bottom;
  GetCoverPageFiles(&top, &bottom);
  // A fault once met stays the run's fault.
  if (!loaded && SetupFault()) abort();
  return 0;
}
