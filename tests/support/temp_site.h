// A gateway site in a temporary directory: drive C: is a fresh directory
// with KVS\ as the gateway root and the working directory, as a site runs.
#ifndef FAXGATE_TESTS_SUPPORT_TEMP_SITE_H_
#define FAXGATE_TESTS_SUPPORT_TEMP_SITE_H_

#include <string>
#include <string_view>

namespace faxgate::testing {

class TempSite {
 public:
  // Creates the site and enters <root>/KVS; with_kvs false enters the root.
  explicit TempSite(bool with_kvs = true);
  ~TempSite();
  TempSite(const TempSite&) = delete;
  TempSite& operator=(const TempSite&) = delete;

  // The host directory that is drive C:.
  const std::string& root() const { return root_; }
  // Host path of a path relative to the drive root ("KVS/SETUP/ADM.WDP").
  std::string Host(std::string_view relative) const;

  // Writes a host file (parents created), relative to the drive root.
  void WriteFile(std::string_view relative, std::string_view bytes) const;
  // Reads a host file relative to the drive root; empty when missing.
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  void MakeDir(std::string_view relative) const;

  // Makes another drive letter a fresh directory of its own and returns it.
  std::string AddDrive(char letter);

 private:
  std::string root_;
  std::string old_cwd_;
  std::string extra_drives_;
};

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_SUPPORT_TEMP_SITE_H_
