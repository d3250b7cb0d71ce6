#include "lib/setup_store.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "dos/endian.h"
#include "dos/stream.h"
#include "dos/syserror.h"
#include "lib/console.h"
#include "lib/setup_format.h"
#include "lib/strutil.h"

namespace faxgate {

namespace {

// Only this many characters of a service name count: lists carry no more,
// and list items have room for no more.
constexpr size_t kServiceNameSignificant = 8;

constexpr int kDefaultWatchdogMinutes = 40;
constexpr int kMinWatchdogMinutes = 5;
constexpr int kMaxWatchdogMinutes = 10080;  // one week
constexpr int kDefaultMaxAttempts = 5;
constexpr int kMaxMaxAttempts = 20;

using AdminRecord = std::array<unsigned char, kAdminRecordSize>;
using ServiceRecord = std::array<unsigned char, kServiceRecordSize>;

struct AdminCache {
  bool loaded = false;
  AdminRecord record{};
};

AdminCache& Cache() {
  static AdminCache cache;
  return cache;
}

// The first fatal condition of this run; ok while there is none.
Result& Fault() {
  static Result fault;
  return fault;
}

// Records a fatal condition after closing the file (the system error of the
// failed read is the one the message names). Returns false, for the caller
// to answer as if the file were missing.
bool FailClosed(dos::StreamPtr file, int code) {
  const int error = dos::LastError();
  file->Close();
  dos::SetLastError(error);
  Result failure = SetupFailure(code);
  if (Fault().ok()) Fault() = failure;
  return false;
}

// Skips the setup header of a file that is not empty; false after a short
// header, which is fatal.
bool SkipSetupHeader(dos::StreamPtr& file) {
  if (file->Length() <= 0) return true;
  std::array<unsigned char, kSetupHeaderSize> header;
  if (file->Read(header.data(), header.size()) == header.size()) return true;
  return FailClosed(std::move(file), kSetupCannotReadHeader);
}

// Opens a setup file for reading; nullptr when it is missing, and from the
// first fatal condition on, so that nothing more is read from a damaged store.
dos::StreamPtr OpenSetupFile(const char* name) {
  if (!Fault().ok()) return nullptr;
  return dos::Stream::Open(name, "rb");
}

// The cached admin record, loaded on first use; nullptr while the admin file
// cannot be opened (the next getter tries again) or cannot be read.
const AdminRecord* LoadAdmin() {
  AdminCache& cache = Cache();
  if (cache.loaded) return &cache.record;
  dos::StreamPtr file = OpenSetupFile(kAdminFile);
  if (!file || !SkipSetupHeader(file)) return nullptr;
  if (file->Read(cache.record.data(), cache.record.size()) != cache.record.size()) {
    FailClosed(std::move(file), kSetupCannotReadAdmin);
    return nullptr;
  }
  file->Close();
  cache.loaded = true;
  return &cache.record;
}

std::string AdminText(const AdminRecord& record, size_t offset) {
  return dos::DecodeText(record.data() + offset, kSetupTextWidth);
}

// An admin text field; -1 when the admin file cannot be read or the field is
// empty, the output then untouched.
int GetAdminField(size_t offset, std::string* out) {
  const AdminRecord* record = LoadAdmin();
  if (!record) return -1;
  std::string text = AdminText(*record, offset);
  if (text.empty()) return -1;
  if (out) *out = std::move(text);
  return 0;
}

// A decimal number as the run-time library's atoi reads it (leading white
// space, a sign, digits up to the first other character; 0 for no digits),
// held in 16 bits. Numbers beyond the 16-bit range stop at its ends instead
// of wrapping, so a huge number never turns into a small or negative one.
int16_t ToShort(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 32768) value = 32768;  // saturated; more digits change nothing
  }
  if (negative) value = -value;
  if (value > INT16_MAX) value = INT16_MAX;
  return static_cast<int16_t>(value);
}

// One pass over the service file: calls `match` with every whole record in
// file order until it returns true. False when the file cannot be opened.
template <typename Match>
bool ScanServices(Match match) {
  dos::StreamPtr file = OpenSetupFile(kServiceFile);
  if (!file || !SkipSetupHeader(file)) return false;
  ServiceRecord record;
  while (file->Read(record.data(), record.size()) == record.size()) {
    if (match(record)) break;
  }
  file->Close();
  return true;
}

std::string ServiceText(const ServiceRecord& record, size_t offset) {
  return dos::DecodeText(record.data() + offset, kSetupTextWidth);
}

std::string SignificantName(std::string_view name) {
  return std::string(name.substr(0, kServiceNameSignificant));
}

// The first record whose name is `service`; false when none is.
bool FindServiceByName(std::string_view service, ServiceRecord* found) {
  std::string wanted = SignificantName(service);
  bool hit = false;
  ScanServices([&](const ServiceRecord& record) {
    if (!EqualsIgnoreCase(SignificantName(ServiceText(record, service::kName)), wanted)) {
      return false;
    }
    *found = record;
    hit = true;
    return true;
  });
  return hit;
}

// The first record whose type text is "FAX"; false when none is.
bool FindFaxRecord(ServiceRecord* found) {
  bool hit = false;
  ScanServices([&](const ServiceRecord& record) {
    if (!EqualsIgnoreCase(ServiceText(record, service::kTypeText), "FAX")) return false;
    *found = record;
    hit = true;
    return true;
  });
  return hit;
}

int GetFaxRecordField(size_t offset, std::string* out) {
  ServiceRecord record;
  if (!FindFaxRecord(&record)) return -1;
  if (out) *out = ServiceText(record, offset);
  return 0;
}

}  // namespace

const char* SetupErrorMessage(int code) {
  static constexpr const char* kMessages[] = {
      nullptr,
      "SETUPMGR - Cannot read header",
      "SETUPMGR - Cannot write header",
      "SETUPMGR - Cannot allocate admin file",
      "SETUPMGR - Cannot allocate service file",
      "SETUPMGR - Cannot allocate driver file",
      "SETUPMGR - Cannot allocate schedule file",
      "SETUPMGR - Cannot allocate authorization file",
      "SETUPMGR - Cannot write admin file",
      "SETUPMGR - Cannot write service file",
      "SETUPMGR - Cannot write driver file",
      "SETUPMGR - Cannot write schedule file",
      "SETUPMGR - Cannot write authorization file",
      "SETUPMGR - Cannot read admin file",
      "SETUPMGR - Cannot read service file",
      "SETUPMGR - Cannot read driver file",
      "SETUPMGR - Cannot read schedule file",
      "SETUPMGR - Cannot read authorization file",
  };
  constexpr int kCount = static_cast<int>(sizeof kMessages / sizeof kMessages[0]);
  if (code < 1 || code >= kCount) return "SETUPMGR";
  return kMessages[code];
}

Result SetupFailure(int code) {
  const int error = dos::LastError();
  ShowErrorLinef("%s: %s", SetupErrorMessage(code), dos::ErrorText(error).c_str());
  return Result::Error(code, SetupErrorMessage(code), error);
}

Result SetupFault() { return Fault(); }

Result LoadAdminSetup() {
  LoadAdmin();
  return Fault();
}

int GetAdministrator(std::string* out) { return GetAdminField(admin::kAdministrator, out); }
int GetIncomingFaxTo(std::string* out) { return GetAdminField(admin::kIncomingFaxTo, out); }
int GetPrinterDriver(std::string* out) { return GetAdminField(admin::kPrinterDriver, out); }

int GetWatchdogMinutes() {
  const AdminRecord* record = LoadAdmin();
  if (!record) return kDefaultWatchdogMinutes;
  std::string text = AdminText(*record, admin::kWatchdogMinutes);
  if (text.empty()) return kDefaultWatchdogMinutes;
  int minutes = ToShort(text);
  if (minutes <= 0) return kDefaultWatchdogMinutes;
  if (minutes < kMinWatchdogMinutes) return kMinWatchdogMinutes;
  if (minutes > kMaxWatchdogMinutes) return kMaxWatchdogMinutes;
  return minutes;
}

int ListServices(std::vector<std::string>* names, int service_class) {
  if (!names) return -1;
  names->clear();
  ScanServices([&](const ServiceRecord& record) {
    int record_class = dos::DecodeI16(record.data() + service::kClass);
    if (service_class != kClassAny && record_class != service_class) return false;
    std::string name = ServiceText(record, service::kName);
    if (name.empty()) return false;
    names->push_back(SignificantName(name));
    return names->size() >= kMaxServices;
  });
  return names->empty() ? -1 : 0;
}

int GetServiceFaxNumber(std::string* out, std::string_view service) {
  ServiceRecord record;
  if (!FindServiceByName(service, &record)) return -1;
  if (out) *out = ServiceText(record, service::kFaxNumber);
  return 0;
}

int GetServiceMaxAttempts(std::string_view service) {
  ServiceRecord record;
  if (!FindServiceByName(service, &record)) return -1;
  int attempts = ToShort(ServiceText(record, service::kMaxAttempts));
  if (attempts == 0 || attempts > kMaxMaxAttempts) return kDefaultMaxAttempts;
  return attempts;
}

int GetDialPrefix(std::string* out) { return GetFaxRecordField(service::kDialPrefix, out); }
int GetVoiceNumber(std::string* out) { return GetFaxRecordField(service::kVoiceNumber, out); }

int GetCoverPageFiles(std::string* top, std::string* bottom) {
  ServiceRecord record;
  if (!FindFaxRecord(&record)) return -1;
  if (top) *top = ServiceText(record, service::kCoverTop);
  if (bottom) *bottom = ServiceText(record, service::kCoverBottom);
  return 0;
}

void ResetSetupCacheForTest() {
  Cache() = AdminCache();
  Fault() = Result::Ok();
}

}  // namespace faxgate
