/*
 * Builds a throwaway directory tree, makes it drive C: through environment variables, and takes
 * both away again on destruction. The working directory, the environment and the drive table
 * belong to the whole process, so the site built last is the one in effect, and destroying a site
 * clears the drive variables of any other. After the variables change, the drive table is loaded
 * again to match them.
 */
#include "tests/support/temp_site.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "dos/drives.h"

namespace fs = std::filesystem;

namespace faxgate::testing {

namespace {

// Covers all 26 letters, so neither the caller's shell nor an earlier AddDrive leaves a drive
// behind.
void ClearDriveEnvironment() {
  for (char c = 'A'; c <= 'Z'; ++c) {
    std::string drive = std::string("FAXGATE_DRIVE_") + c;
    std::string cwd = std::string("FAXGATE_CWD_") + c;
    unsetenv(drive.c_str());
    unsetenv(cwd.c_str());
  }
}

}  // namespace

TempSite::TempSite(bool with_kvs) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) old_cwd_ = cwd;
  std::string tmpl = (fs::temp_directory_path() / "faxgate-site-XXXXXX").string();
  // mkdtemp writes the final name over the X's in tmpl, so root_ is taken from it only afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  ClearDriveEnvironment();
  setenv("FAXGATE_DRIVE_C", root_.c_str(), 1);
  setenv("FAXGATE_WATCHDOG", "off", 1);
  std::string work = root_;
  if (with_kvs) {
    fs::create_directories(root_ + "/KVS");
    work += "/KVS";
  }
  if (chdir(work.c_str()) != 0) throw std::runtime_error("chdir failed");
  dos::LoadDriveTable();
}

TempSite::~TempSite() {
  // The tree is left before it is removed. A destructor must not throw, so a failure is only
  // printed, and remove_all gets an error code.
  if (!old_cwd_.empty() && chdir(old_cwd_.c_str()) != 0) std::perror("chdir");
  std::error_code ec;
  fs::remove_all(root_, ec);
  ClearDriveEnvironment();
  dos::LoadDriveTable();
}

std::string TempSite::Host(std::string_view relative) const {
  return root_ + "/" + std::string(relative);
}

void TempSite::WriteFile(std::string_view relative, std::string_view bytes) const {
  fs::path p = Host(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string TempSite::ReadFile(std::string_view relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempSite::Exists(std::string_view relative) const {
  return fs::exists(Host(relative));
}

void TempSite::MakeDir(std::string_view relative) const {
  fs::create_directories(Host(relative));
}

// The directory lies below root_, so the destructor removes it with the rest; 'D' gives .drive-D
// and FAXGATE_DRIVE_D.
std::string TempSite::AddDrive(char letter) {
  std::string dir = root_ + "/.drive-" + std::string(1, letter);
  fs::create_directories(dir);
  std::string var = std::string("FAXGATE_DRIVE_") + letter;
  setenv(var.c_str(), dir.c_str(), 1);
  extra_drives_ += letter;
  dos::LoadDriveTable();
  return dir;
}

}  // namespace faxgate::testing
