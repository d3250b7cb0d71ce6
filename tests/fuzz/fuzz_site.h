// A small gateway site inside the fuzz drive (fuzz_drive.h): host files
// written and read by their path under the drive root, folders emptied
// between inputs, and the console kept quiet.
#ifndef FAXGATE_TESTS_FUZZ_FUZZ_SITE_H_
#define FAXGATE_TESTS_FUZZ_FUZZ_SITE_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/console.h"
#include "tests/fuzz/fuzz_drive.h"
#include "tools/setup_files.h"
#include "tools/setup_text.h"

namespace faxgate::fuzz {

inline std::filesystem::path SitePath(std::string_view name) {
  return std::filesystem::path(FuzzDriveDir()) / std::string(name);
}

inline void WriteSiteFile(std::string_view name, std::string_view bytes) {
  std::filesystem::create_directories(SitePath(name).parent_path());
  std::ofstream out(SitePath(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) abort();
}

inline std::string ReadSiteFile(std::string_view name) {
  std::ifstream in(SitePath(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The folder, empty.
inline void FreshFolder(std::string_view name) {
  std::error_code ec;
  std::filesystem::remove_all(SitePath(name), ec);
  std::filesystem::create_directories(SitePath(name));
}

inline std::string_view AsText(std::span<const unsigned char> bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The drive with the gateway root KVS\ entered, and the programs' console
// lines going nowhere (libFuzzer reports on the standard error stream).
inline void EnterFuzzSite() {
  EnterFuzzDrive();
  std::filesystem::create_directories(SitePath("KVS"));
  std::filesystem::current_path(SitePath("KVS"));
  if (!std::freopen("/dev/null", "w", stdout)) abort();
}

// The setup of a site with one FAX service; received faxes go where
// incoming_fax_to says.
inline void WriteFuzzSetup(const char* incoming_fax_to, const char* printer_driver) {
  tools::SetupConfig config;
  config.admin.administrator = "GATEADMIN";
  config.admin.incoming_fax_to = incoming_fax_to;
  config.admin.printer_driver = printer_driver;
  config.admin.watchdog_minutes = "40";
  tools::ServiceSettings fax;
  fax.name = "FAX";
  fax.type = "FAX";
  fax.service_class = kClassFax;
  fax.fax_number = "+1 555 0100";
  fax.max_attempts = "3";
  config.services.push_back(fax);
  std::string error;
  if (tools::WriteSetupFiles(config, &error) != 0) abort();
}

// A site whose passes run in this process: the setup written, the
// console's banner set as a program sets it.
inline void EnterFuzzPassSite(const char* incoming_fax_to, const char* printer_driver) {
  EnterFuzzSite();
  WriteFuzzSetup(incoming_fax_to, printer_driver);
  SetBanner("Version 2.3", "MAILHUB", " ");
}

// The contents of every file under the folders.
inline std::vector<std::string> FileContents(std::initializer_list<const char*> folders) {
  std::vector<std::string> found;
  for (const char* folder : folders) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(SitePath(folder))) {
      if (e.is_regular_file()) found.push_back(ReadSiteFile(std::filesystem::relative(e.path(), FuzzDriveDir()).string()));
    }
  }
  return found;
}

// The folders empty, and no NEXTFILE.
inline void FreshFolders(std::initializer_list<const char*> folders) {
  for (const char* folder : folders) FreshFolder(folder);
  std::error_code ec;
  std::filesystem::remove(SitePath("KVS/NEXTFILE"), ec);
}

}  // namespace faxgate::fuzz

#endif  // FAXGATE_TESTS_FUZZ_FUZZ_SITE_H_
