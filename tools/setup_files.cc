/*
 * Reads and writes the two setup files, the admin file and the service file, each a header
 * followed by fixed-size records: one in the admin file, any number in the service file. Reading
 * collects everything in a local result and hands it over only when both files were read. Writing
 * builds both files in memory, writes both temporary files, and only then replaces the real ones,
 * admin first. The functions return 0 or -1 and put a message naming the file in *error.
 */
#include "tools/setup_files.h"

#include <cstdint>
#include <string_view>

#include "dos/fileops.h"
#include "dos/stream.h"
#include "dos/syserror.h"

namespace faxgate::tools {

namespace {

constexpr const char kSetupDirectory[] = "SETUP";
constexpr const char kAdminTemp[] = "SETUP\\ADM.TMP";
constexpr const char kServiceTemp[] = "SETUP\\SRV.TMP";

std::string Failure(std::string_view path, std::string_view what) {
  return std::string(path) + ": " + std::string(what);
}

// Opens a setup file and reads its header; nullptr with *error set. *length
// is the file's length; an empty file has no header to read.
dos::StreamPtr OpenSetupFile(const char* path, int64_t* length, std::string* error) {
  dos::StreamPtr in = dos::Stream::Open(path, "rb");
  if (!in) {
    *error = Failure(path, "cannot open: " + dos::LastErrorText());
    return nullptr;
  }
  *length = in->Length();
  if (*length < 0) {
    *error = Failure(path, "cannot read: " + dos::LastErrorText());
    return nullptr;
  }
  // On success the stream stands at the first record. Only the header's length is checked here,
  // not its contents. An empty file passes, which gives an empty service list but makes the admin
  // file fail later for want of a record.
  if (*length > 0) {
    SetupHeader header;
    if (in->Read(header.data(), header.size()) != header.size()) {
      *error = Failure(path, "cannot read the setup header");
      return nullptr;
    }
  }
  return in;
}

int WriteTemp(const char* temp, const std::string& bytes, std::string* error) {
  dos::StreamPtr out = dos::Stream::Open(temp, "wb");
  if (!out) {
    *error = Failure(temp, "cannot create: " + dos::LastErrorText());
    return -1;
  }
  bool written = out->Write(bytes.data(), bytes.size()) == bytes.size();
  // Kept before Close, which may change the last error; if the write went well and Close is what
  // failed, the error is fetched afresh below.
  int saved = dos::LastError();
  // Close stands first in the condition so that it runs even after a failed write, and the file is
  // closed before it is deleted.
  if (out->Close() != 0 || !written) {
    if (written) saved = dos::LastError();
    *error = Failure(temp, "cannot write: " + dos::ErrorText(saved));
    dos::DeleteFile(temp);
    return -1;
  }
  return 0;
}

void Append(std::string* bytes, const unsigned char* data, size_t size) {
  bytes->append(reinterpret_cast<const char*>(data), size);
}

}  // namespace

// On failure *config keeps its old value. *warning is cleared at the start, so text in it
// afterwards comes from this call.
int ReadSetupFiles(SetupConfig* config, std::string* error, std::string* warning) {
  SetupConfig result;
  warning->clear();

  int64_t length;
  dos::StreamPtr admin = OpenSetupFile(kAdminFile, &length, error);
  if (!admin) return -1;
  AdminRecord admin_record;
  if (admin->Read(admin_record.data(), admin_record.size()) != admin_record.size()) {
    *error = Failure(kAdminFile, "no complete admin record");
    return -1;
  }
  result.admin = DecodeAdminRecord(admin_record.data());
  admin.reset();

  dos::StreamPtr services = OpenSetupFile(kServiceFile, &length, error);
  if (!services) return -1;
  ServiceRecord record;
  for (;;) {
    // A short read ends the loop in one of three ways: a stream error fails the call, 0 bytes is a
    // regular end, and a partial record, say 5 bytes, is skipped with a warning while the services
    // before it are kept.
    size_t got = services->Read(record.data(), record.size());
    if (got == record.size()) {
      result.services.push_back(DecodeServiceRecord(record.data()));
      continue;
    }
    if (services->error()) {
      *error = Failure(kServiceFile, "cannot read: " + dos::LastErrorText());
      return -1;
    }
    if (got > 0) {
      *warning = Failure(kServiceFile,
                         std::to_string(got) + " bytes after the last service record skipped");
    }
    break;
  }
  *config = std::move(result);
  return 0;
}

int WriteSetupFiles(const SetupConfig& config, std::string* error) {
  if (!dos::IsDirectory(kSetupDirectory) && dos::MakeDirectory(kSetupDirectory) != 0) {
    *error = Failure(kSetupDirectory, "cannot create the directory: " + dos::LastErrorText());
    return -1;
  }
  const SetupHeader header = MakeSetupHeader();

  std::string admin_bytes;
  Append(&admin_bytes, header.data(), header.size());
  const AdminRecord admin = EncodeAdminRecord(config.admin);
  Append(&admin_bytes, admin.data(), admin.size());

  std::string service_bytes;
  Append(&service_bytes, header.data(), header.size());
  for (const ServiceSettings& s : config.services) {
    const ServiceRecord record = EncodeServiceRecord(s);
    Append(&service_bytes, record.data(), record.size());
  }

  // Neither real file is touched until both temporary files are complete, so a full disk at this
  // stage leaves the old setup as it was.
  if (WriteTemp(kAdminTemp, admin_bytes, error) != 0) return -1;
  if (WriteTemp(kServiceTemp, service_bytes, error) != 0) {
    dos::DeleteFile(kAdminTemp);
    return -1;
  }
  if (dos::ReplaceFile(kAdminTemp, kAdminFile) != 0) {
    *error = Failure(kAdminFile, "cannot replace: " + dos::LastErrorText());
    dos::DeleteFile(kAdminTemp);
    dos::DeleteFile(kServiceTemp);
    return -1;
  }
  if (dos::ReplaceFile(kServiceTemp, kServiceFile) != 0) {
    *error = Failure(kServiceFile, "cannot replace: " + dos::LastErrorText() + " (" + kAdminFile +
                                       " was written, " + kServiceFile + " is unchanged)");
    // The admin temporary file has already taken its real name by now, so only the service one is
    // left to remove.
    dos::DeleteFile(kServiceTemp);
    return -1;
  }
  return 0;
}

}  // namespace faxgate::tools
