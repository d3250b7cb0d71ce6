/*
 * Checks the readers of the two setup files, ADM.WDP and SRV.WDP, against records built here byte
 * by byte. An admin file is a header and one record, a service file a header and any number of
 * records of fixed size. The admin record is cached once it has loaded, and a damaged file leaves
 * a lasting fault, so tests that write several admin files must call ResetSetupCacheForTest
 * between them. A missing file is no fault and is looked for again. Getters return 0 or -1, and on
 * -1 leave the caller's strings alone, except that ListServices always empties its list.
 */
#include "lib/setup_store.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_site.h"

namespace faxgate {
namespace {

// Fixture files are laid out here by hand, byte by byte, so that a wrong
// offset in the readers cannot hide behind the same constant in the test.
constexpr size_t kHeader = 246;
// The last admin field starts at 1070 and is 80 bytes wide, which gives 1150.
constexpr size_t kAdminSize = 1150;
// The text fields of a service record end at 1682, and the two bytes of the class word follow.
constexpr size_t kServiceSize = 1684;

const char kAdminPath[] = "KVS/SETUP/ADM.WDP";
const char kServicePath[] = "KVS/SETUP/SRV.WDP";

// A setup header the readers must skip without looking at it.
std::string Header() { return std::string(kHeader, '\x5A'); }

void Put(std::string* record, size_t offset, std::string_view text) {
  // The text is copied without a terminator and the record does not grow, so offset plus length
  // must stay within it. The NUL after a shorter text comes from the zero fill, and a text of 80
  // characters has none.
  std::memcpy(record->data() + offset, text.data(), text.size());
}

// Members left out of an initializer become empty text, except incoming, which defaults to "Both".
// Keep the member order: designated initializers must follow it.
struct Admin {
  std::string administrator;
  std::string incoming = "Both";
  std::string driver;
  std::string watchdog;
};

// Fields lie 80 bytes apart from offset 110 on. Four of them carry the caller's values and the
// rest hold decoys, so a reader that is off by one field returns "decoy" instead of a plausible
// empty string.
std::string AdminRecord(const Admin& a) {
  std::string r(kAdminSize, '\0');
  // Fields the readers do not interpret hold text of their own, so that a
  // reader looking at the wrong field sees something.
  for (size_t off : {190, 270, 350, 670, 750, 830, 910, 990, 1070}) Put(&r, off, "decoy");
  Put(&r, 0, "leading bytes");
  Put(&r, 110, a.administrator);
  Put(&r, 430, a.incoming);
  Put(&r, 510, a.driver);
  Put(&r, 590, a.watchdog);
  return r;
}

// The type text and the class word are separate fields and may disagree. Tests use that to show
// which of the two a reader goes by.
struct Service {
  std::string name;
  std::string type = "FAX";
  int klass = 2;
  std::string fax_number;
  std::string attempts = "3";
  std::string prefix;
  std::string voice;
  std::string top;
  std::string bottom;
};

std::string ServiceRecord(const Service& s) {
  std::string r(kServiceSize, '\0');
  // The text fields start at offset 2 and lie 80 bytes apart. The offsets listed here are those
  // not filled from the Service below.
  for (size_t off : {82, 162, 322, 562, 642, 722, 802, 882, 962, 1042, 1122, 1202, 1602}) {
    Put(&r, off, "decoy");
  }
  // Two bytes that are not zero stand before the name, so a reader that starts at 0 instead of 2
  // gets a wrong name.
  r[0] = '\x7F';
  r[1] = '\x01';
  Put(&r, 2, s.name);
  Put(&r, 242, s.type);
  Put(&r, 402, s.fax_number);
  Put(&r, 482, s.attempts);
  Put(&r, 1282, s.prefix);
  Put(&r, 1362, s.voice);
  Put(&r, 1442, s.top);
  Put(&r, 1522, s.bottom);
  // The class word is stored low byte first: 2 becomes the bytes 02 00.
  r[1682] = static_cast<char>(s.klass & 0xFF);
  r[1683] = static_cast<char>((s.klass >> 8) & 0xFF);
  return r;
}

std::string ServiceFile(const std::vector<Service>& services) {
  // There is one header for the whole file and the records follow without gaps, so the third
  // begins at 246 + 2 * 1684 = 3614.
  std::string file = Header();
  for (const Service& s : services) file += ServiceRecord(s);
  return file;
}

class SetupStoreTest : public ::testing::Test {
 protected:
  // The cache outlives the fixture. Without this reset a test could be answered from the admin
  // record, or stopped by the fault, of the test before it.
  void SetUp() override { ResetSetupCacheForTest(); }
  void WriteAdmin(const Admin& a) { site_.WriteFile(kAdminPath, Header() + AdminRecord(a)); }
  void WriteServices(const std::vector<Service>& s) { site_.WriteFile(kServicePath, ServiceFile(s)); }

  testing::TempSite site_;
};

TEST_F(SetupStoreTest, AdminGettersReadTheirOwnFields) {
  WriteAdmin({.administrator = "Postmaster", .incoming = "Printer", .driver = "HPLJ",
              .watchdog = "60"});
  std::string administrator, incoming, driver;
  EXPECT_EQ(GetAdministrator(&administrator), 0);
  EXPECT_EQ(GetIncomingFaxTo(&incoming), 0);
  EXPECT_EQ(GetPrinterDriver(&driver), 0);
  EXPECT_EQ(administrator, "Postmaster");
  EXPECT_EQ(incoming, "Printer");
  EXPECT_EQ(driver, "HPLJ");
  EXPECT_EQ(GetWatchdogMinutes(), 60);
}

TEST_F(SetupStoreTest, EmptyAdminFieldIsNotFoundAndLeavesOutputAlone) {
  WriteAdmin({.administrator = "", .incoming = "", .driver = ""});
  std::string out = "untouched";
  // An empty admin field counts as not set. The empty fax fields of a service record are treated
  // differently: they are copied and reported as found.
  EXPECT_EQ(GetAdministrator(&out), -1);
  EXPECT_EQ(GetIncomingFaxTo(&out), -1);
  EXPECT_EQ(GetPrinterDriver(&out), -1);
  EXPECT_EQ(out, "untouched");
}

TEST_F(SetupStoreTest, MissingAdminFileIsRetriedUntilItLoads) {
  std::string out = "untouched";
  EXPECT_EQ(GetAdministrator(&out), -1);
  EXPECT_EQ(GetIncomingFaxTo(&out), -1);
  EXPECT_EQ(GetPrinterDriver(&out), -1);
  EXPECT_EQ(out, "untouched");
  // 40 is the period used when no record can be read.
  EXPECT_EQ(GetWatchdogMinutes(), 40);

  WriteAdmin({.administrator = "Postmaster"});
  // The earlier failures were not remembered: the same getter succeeds as soon as the file is
  // there.
  EXPECT_EQ(GetAdministrator(&out), 0);
  EXPECT_EQ(out, "Postmaster");
}

TEST_F(SetupStoreTest, AdminRecordIsReadOncePerRun) {
  WriteAdmin({.administrator = "First"});
  std::string out;
  ASSERT_EQ(GetAdministrator(&out), 0);
  WriteAdmin({.administrator = "Second"});
  ASSERT_EQ(GetAdministrator(&out), 0);
  // The file now says "Second", but the loaded record keeps answering until the cache is reset.
  EXPECT_EQ(out, "First");
}

TEST_F(SetupStoreTest, FullFieldWithoutNulIsReadToItsWidthOnly) {
  std::string record = AdminRecord({.incoming = "Both"});
  // The field spans 110 to 189 and has no NUL. A reader that looked for one would run on and
  // append the decoy at 190.
  Put(&record, 110, std::string(80, 'A'));  // runs right up to the field at 190
  site_.WriteFile(kAdminPath, Header() + record);
  std::string out;
  ASSERT_EQ(GetAdministrator(&out), 0);
  EXPECT_EQ(out, std::string(80, 'A'));
}

TEST_F(SetupStoreTest, WatchdogPeriodIsAlwaysUsable) {
  struct Case {
    const char* text;
    int minutes;
  } cases[] = {
      {"3", 5},          {"0", 40},       {"-7", 40},     {"99999", 10080}, {"abc", 40},
      {"", 40},          {"4", 5},        {"5", 5},       {"10080", 10080}, {"10081", 10080},
      {"  +45 min", 45}, {"\t120", 120},  {"65541", 10080},
  };
  for (const Case& c : cases) {
    ResetSetupCacheForTest();
    WriteAdmin({.administrator = "Postmaster", .watchdog = c.text});
    EXPECT_EQ(GetWatchdogMinutes(), c.minutes) << "text \"" << c.text << "\"";
  }
}

// What a damaged store shows on the standard error stream, and its fault.
struct Damage {
  std::string err;
  Result fault;
};

TEST_F(SetupStoreTest, DamagedAdminFileIsTheRunsFault) {
  struct Case {
    size_t length;
    int status;
    const char* message;
  } cases[] = {
      {0, 13, "SETUPMGR - Cannot read admin file: "},  // no header to skip, no record
      {100, 1, "SETUPMGR - Cannot read header: "},
      {kHeader, 13, "SETUPMGR - Cannot read admin file: "},
      {kHeader + kAdminSize - 1, 13, "SETUPMGR - Cannot read admin file: "},
  };
  for (const Case& c : cases) {
    ResetSetupCacheForTest();
    std::string full = Header() + AdminRecord({.administrator = "Postmaster"});
    site_.WriteFile(kAdminPath, full.substr(0, c.length));
    ::testing::internal::CaptureStderr();
    Result loaded = LoadAdminSetup();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded.code(), c.status) << "length " << c.length;
    // Searching backwards from position 0 tests whether the output starts with the message. The
    // system's error text after it is left open.
    EXPECT_EQ(err.rfind(c.message, 0), 0u) << err;
    // The first line break must be the last character, which proves that a single line was
    // printed.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    // The fault stays; nothing more is read, and nothing more is shown.
    std::string out = "untouched";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetAdministrator(&out), -1);
    EXPECT_EQ(GetWatchdogMinutes(), 40);
    EXPECT_EQ(SetupFault().code(), c.status);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(out, "untouched");
  }
}

TEST_F(SetupStoreTest, ShortServiceFileHeaderIsTheRunsFault) {
  site_.WriteFile(kServicePath, std::string(100, 'x'));
  // The old entry shows that the list is emptied even when the file cannot be read.
  std::vector<std::string> names = {"stale"};
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ListServices(&names, 3), -1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("SETUPMGR - Cannot read header: ", 0), 0u) << err;
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(SetupFault().code(), kSetupCannotReadHeader);
  EXPECT_EQ(SetupFault().ExitStatus(), 1);
  // The fault of the earlier call still stands, so this lookup fails too.
  EXPECT_EQ(GetServiceMaxAttempts("FAX"), -1);
}

TEST_F(SetupStoreTest, MissingFilesAreNoFault) {
  // Here an absent file loads with success, while an empty one is a fault with code 13.
  EXPECT_TRUE(LoadAdminSetup().ok());
  std::vector<std::string> names;
  EXPECT_EQ(ListServices(&names, 3), -1);
  EXPECT_TRUE(SetupFault().ok());
}

TEST_F(SetupStoreTest, SetupFailureShowsTheSystemErrorText) {
  ::testing::internal::CaptureStderr();
  // Set after the capture has started, because starting it makes system calls that may change
  // errno. SetupFailure takes both the text and sys_error from it.
  errno = ENOSPC;
  Result r = SetupFailure(9);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "SETUPMGR - Cannot write service file: No space left on device\n");
  EXPECT_EQ(r.code(), 9);
  EXPECT_EQ(r.sys_error(), ENOSPC);
}

// Every cut of a whole admin file: the record loads only when it is whole,
// and a cut file is the one fault its length gives, never a crash.
TEST_F(SetupStoreTest, AdminFileCutAtEveryLength) {
  const std::string full = Header() + AdminRecord({.administrator = "Postmaster", .watchdog = "60"});
  // The loop includes the full size, so the last round is the one that must succeed.
  for (size_t length = 0; length <= full.size(); ++length) {
    ResetSetupCacheForTest();
    site_.WriteFile(kAdminPath, full.substr(0, length));
    ::testing::internal::CaptureStderr();
    Result loaded = LoadAdminSetup();
    ::testing::internal::GetCapturedStderr();
    // Length 0 gives the admin fault, 1 to 245 the header fault, 246 to 1395 the admin fault
    // again, and 1396 loads.
    int expected = length == full.size() ? 0
                   : length > 0 && length < kHeader ? kSetupCannotReadHeader
                                                    : kSetupCannotReadAdmin;
    ASSERT_EQ(loaded.code(), expected) << "length " << length;
    std::string out;
    EXPECT_EQ(GetAdministrator(&out), expected == 0 ? 0 : -1) << "length " << length;
    EXPECT_EQ(GetWatchdogMinutes(), expected == 0 ? 60 : 40) << "length " << length;
  }
}

// Every cut of a service file of three records: only whole records count,
// and only a cut header is a fault.
TEST_F(SetupStoreTest, ServiceFileCutAtEveryLength) {
  const std::string full = ServiceFile({{.name = "FAX"}, {.name = "MHS", .type = "EMS", .klass = 0},
                                        {.name = "FAX2", .attempts = "7"}});
  for (size_t length = 0; length <= full.size(); ++length) {
    ResetSetupCacheForTest();
    site_.WriteFile(kServicePath, full.substr(0, length));
    std::vector<std::string> names;
    ::testing::internal::CaptureStderr();
    int listed = ListServices(&names, 3);
    ::testing::internal::GetCapturedStderr();
    const bool cut_header = length > 0 && length < kHeader;
    ASSERT_EQ(SetupFault().code(), cut_header ? kSetupCannotReadHeader : 0) << "length " << length;
    // The test for a short file comes first because the subtraction is unsigned and would wrap.
    // One byte short of the full 5298, (5297 - 246) / 1684 is 2, so FAX and MHS are listed and
    // FAX2 is not.
    const size_t whole = length < kHeader ? 0 : (length - kHeader) / kServiceSize;
    const std::vector<std::string> all = {"FAX", "MHS", "FAX2"};
    EXPECT_EQ(names, std::vector<std::string>(all.begin(), all.begin() + whole)) << length;
    EXPECT_EQ(listed, whole > 0 ? 0 : -1) << "length " << length;
    // FAX2 is the third record, so it is found only in the whole file.
    EXPECT_EQ(GetServiceMaxAttempts("FAX2"), whole == 3 ? 7 : -1) << "length " << length;
  }
}

// Any byte of a record damaged: the readers stay within their fields and
// give usable values (a watchdog period in range, names of at most 8).
TEST_F(SetupStoreTest, DamagedBytesNeverLeaveTheirFields) {
  const std::string admin = Header() + AdminRecord({.administrator = "Postmaster", .watchdog = "60"});
  const std::string services = ServiceFile({{.name = "FAX"}});
  // A zero byte ends a text early, and 0xFF can take the place of a terminator or a digit. The
  // loops start behind the header, so the files keep their length and no fault may arise.
  for (unsigned char bad : {0x00, 0xFF}) {
    for (size_t at = kHeader; at < admin.size(); ++at) {
      ResetSetupCacheForTest();
      std::string damaged = admin;
      damaged[at] = static_cast<char>(bad);
      site_.WriteFile(kAdminPath, damaged);
      ASSERT_TRUE(LoadAdminSetup().ok());
      std::string out;
      // The getter may rightly find nothing, as when the zero byte falls on the first character of
      // the name.
      if (GetAdministrator(&out) == 0) {
        EXPECT_LE(out.size(), 80u);
      }
      int minutes = GetWatchdogMinutes();
      EXPECT_GE(minutes, 5) << at;
      EXPECT_LE(minutes, 10080) << at;
    }
    for (size_t at = kHeader; at < services.size(); ++at) {
      ResetSetupCacheForTest();
      std::string damaged = services;
      damaged[at] = static_cast<char>(bad);
      site_.WriteFile(kServicePath, damaged);
      std::vector<std::string> names;
      (void)ListServices(&names, 3);
      // Damage to the name or the class word must not produce a second service. An empty list is
      // allowed, since a name that starts with a zero byte is left out.
      EXPECT_LE(names.size(), 1u) << at;
      for (const std::string& n : names) EXPECT_LE(n.size(), 8u) << at;
      int attempts = GetServiceMaxAttempts("FAX");
      // The upper bound is the largest count accepted. Negative counts are passed through, as
      // MaxAttemptsRules shows, so the lower bound is only that of a 16-bit value.
      EXPECT_TRUE(attempts == -1 || (attempts >= -32768 && attempts <= 20)) << at;
      ASSERT_TRUE(SetupFault().ok()) << at;
    }
  }
}

TEST(SetupErrorMessageTest, CodesHaveTheirMessages) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {1, "SETUPMGR - Cannot read header"},
      {2, "SETUPMGR - Cannot write header"},
      {3, "SETUPMGR - Cannot allocate admin file"},
      {7, "SETUPMGR - Cannot allocate authorization file"},
      {8, "SETUPMGR - Cannot write admin file"},
      {12, "SETUPMGR - Cannot write authorization file"},
      {13, "SETUPMGR - Cannot read admin file"},
      {14, "SETUPMGR - Cannot read service file"},
      {17, "SETUPMGR - Cannot read authorization file"},
      {0, "SETUPMGR"},
      {18, "SETUPMGR"},
      {-1, "SETUPMGR"},
  };
  // Codes without a message of their own, here 0, 18 and -1, give the bare prefix rather than a
  // null pointer.
  for (const Case& c : cases) EXPECT_STREQ(SetupErrorMessage(c.code), c.message) << c.code;
}

TEST_F(SetupStoreTest, ListServicesByClassWordInFileOrder) {
  WriteServices({
      {.name = "MHS", .type = "EMS", .klass = 0},
      {.name = "FAX", .type = "FAX", .klass = 2},
      {.name = "TELEX", .type = "TLX", .klass = 1},
      {.name = "", .type = "FAX", .klass = 2},
      {.name = "fax2", .type = "FAX", .klass = 2},
      // The class word decides the listing, not the type text.
      {.name = "ODD", .type = "FAX", .klass = 0},
  });
  struct Case {
    int klass;
    std::vector<std::string> names;
  } cases[] = {
      {2, {"FAX", "fax2"}},
      {0, {"MHS", "ODD"}},
      {1, {"TELEX"}},
      {3, {"MHS", "FAX", "TELEX", "fax2", "ODD"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(ListServices(&names, c.klass), 0) << c.klass;
    EXPECT_EQ(names, c.names) << c.klass;
  }
}

TEST_F(SetupStoreTest, ListServicesFindsNothing) {
  std::vector<std::string> names = {"stale"};
  EXPECT_EQ(ListServices(&names, 2), -1);  // no service file
  EXPECT_TRUE(names.empty());

  // The file exists but has no header, and that gives the same answer as no file at all.
  site_.WriteFile(kServicePath, "");  // empty: no header, no records
  names = {"stale"};
  EXPECT_EQ(ListServices(&names, 3), -1);
  EXPECT_TRUE(names.empty());

  // Both records of class 2 lack a name and the named one has another class, so nothing is left to
  // list.
  WriteServices({{.name = "", .klass = 2}, {.name = "", .klass = 2}, {.name = "MHS", .klass = 0}});
  names = {"stale"};
  EXPECT_EQ(ListServices(&names, 2), -1);
  EXPECT_TRUE(names.empty());
}

TEST_F(SetupStoreTest, ListServicesCutsNamesAndStopsAtItsLimit) {
  std::vector<Service> services;
  for (int i = 0; i < 30; ++i) services.push_back({.name = "FAXLINE" + std::to_string(10 + i)});
  // The cut to 8 characters must also work on a name that fills its field and has no terminator.
  services[0].name = std::string(80, 'N');  // a full field without a NUL
  WriteServices(services);
  std::vector<std::string> names;
  ASSERT_EQ(ListServices(&names, 2), 0);
  // 30 services match, but the list stops at 24 and the call still returns 0, so the caller is not
  // told that some were dropped. Names that become equal by the cut are kept as separate entries.
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names[0], "NNNNNNNN");
  EXPECT_EQ(names[1], "FAXLINE1");  // "FAXLINE11" cut to 8
  EXPECT_EQ(names[23], "FAXLINE3");
}

TEST_F(SetupStoreTest, TrailingFragmentOfServiceFileIsIgnored) {
  std::string file = ServiceFile({{.name = "FAX"}});
  // Only the last byte of the record is gone. Its name is complete, yet the record must be neither
  // listed nor found.
  file += ServiceRecord({.name = "LATE"}).substr(0, kServiceSize - 1);
  site_.WriteFile(kServicePath, file);
  std::vector<std::string> names;
  ASSERT_EQ(ListServices(&names, 3), 0);
  EXPECT_EQ(names, std::vector<std::string>{"FAX"});
  EXPECT_EQ(GetServiceMaxAttempts("LATE"), -1);
}

TEST_F(SetupStoreTest, ServicesAreLookedUpByWholeNameIgnoringCase) {
  // FAXA stands first to show that a name is not matched by its beginning. Of the two names that
  // differ only in case, the earlier record wins, so FAX answers with 4 and not 9.
  WriteServices({
      {.name = "FAXA", .fax_number = "+1 555 0100", .attempts = "7"},
      {.name = "Fax", .fax_number = "+1 555 0199", .attempts = "4"},
      {.name = "FAX", .fax_number = "+1 555 0123", .attempts = "9"},  // shadowed
  });
  std::string number;
  EXPECT_EQ(GetServiceFaxNumber(&number, "fAx"), 0);
  EXPECT_EQ(number, "+1 555 0199");
  EXPECT_EQ(GetServiceMaxAttempts("FAX"), 4);
  EXPECT_EQ(GetServiceMaxAttempts("FAXA"), 7);

  number = "untouched";
  EXPECT_EQ(GetServiceFaxNumber(&number, "FA"), -1);
  EXPECT_EQ(GetServiceFaxNumber(&number, "FAXAB"), -1);
  EXPECT_EQ(GetServiceFaxNumber(&number, ""), -1);
  EXPECT_EQ(number, "untouched");
  EXPECT_EQ(GetServiceMaxAttempts("TELEX"), -1);
}

TEST_F(SetupStoreTest, LongServiceNamesAnswerToTheirListedName) {
  WriteServices({{.name = "FAXSERVICE", .fax_number = "0100"}});
  std::vector<std::string> names;
  ASSERT_EQ(ListServices(&names, 2), 0);
  ASSERT_EQ(names, std::vector<std::string>{"FAXSERVI"});
  std::string number;
  // The caller only knows the listed name of 8 characters, so the lookup has to compare the stored
  // name in its cut form.
  EXPECT_EQ(GetServiceFaxNumber(&number, names[0]), 0);
  EXPECT_EQ(number, "0100");
}

TEST_F(SetupStoreTest, MaxAttemptsRules) {
  struct Case {
    const char* text;
    int attempts;
  } cases[] = {
      {"0", 5}, {"21", 5}, {"20", 20}, {"-2", -2}, {"1", 1}, {"x3", 5}, {"", 5}, {" 12", 12},
      {"99999", 5},
  };
  for (const Case& c : cases) {
    // No cache reset is needed between rows: unlike the admin record, the service file is read
    // again, so the new count shows at once.
    WriteServices({{.name = "FAX", .attempts = c.text}});
    EXPECT_EQ(GetServiceMaxAttempts("FAX"), c.attempts) << "text \"" << c.text << "\"";
  }
}

TEST_F(SetupStoreTest, FaxRecordFieldsComeFromTheFirstFaxTypeRecord) {
  WriteServices({
      {.name = "MHS", .type = "EMS", .klass = 0, .prefix = "8,", .voice = "0", .top = "T0",
       .bottom = "B0"},
      // The type text decides, whatever the class word says.
      {.name = "LINE1", .type = "fax", .klass = 0, .prefix = "9,", .voice = "555-0100",
       .top = "TOP.PCX", .bottom = "BOTTOM.PCX"},
      {.name = "LINE2", .type = "FAX", .prefix = "0,", .voice = "555-0199", .top = "T2",
       .bottom = "B2"},
  });
  std::string prefix, voice, top, bottom;
  EXPECT_EQ(GetDialPrefix(&prefix), 0);
  EXPECT_EQ(GetVoiceNumber(&voice), 0);
  EXPECT_EQ(GetCoverPageFiles(&top, &bottom), 0);
  // All four values must come from LINE1. MHS comes earlier but has another type, and LINE2 has
  // the right type but comes later. The comparison ignores case, so "fax" counts.
  EXPECT_EQ(prefix, "9,");
  EXPECT_EQ(voice, "555-0100");
  EXPECT_EQ(top, "TOP.PCX");
  EXPECT_EQ(bottom, "BOTTOM.PCX");
}

TEST_F(SetupStoreTest, EmptyFaxRecordFieldsAreCopiedAsStored) {
  WriteServices({{.name = "FAX", .prefix = "", .voice = "", .top = "", .bottom = "LOGO"}});
  std::string prefix = "x", voice = "x", top = "x", bottom = "x";
  // The record was found, so the result is 0 even though the text is empty. The old "x" must be
  // replaced, so that a caller does not go on with an earlier value.
  EXPECT_EQ(GetDialPrefix(&prefix), 0);
  EXPECT_EQ(GetVoiceNumber(&voice), 0);
  EXPECT_EQ(GetCoverPageFiles(&top, &bottom), 0);
  EXPECT_EQ(prefix, "");
  EXPECT_EQ(voice, "");
  EXPECT_EQ(top, "");
  EXPECT_EQ(bottom, "LOGO");
}

TEST_F(SetupStoreTest, NoFaxTypeRecordLeavesOutputsAlone) {
  WriteServices({{.name = "MHS", .type = "EMS", .klass = 0, .prefix = "9,", .top = "T"},
                 {.name = "FAXX", .type = "FAXX", .klass = 2, .prefix = "9,", .top = "T"}});
  std::string prefix = "untouched", voice = "untouched", top = "untouched", bottom = "untouched";
  EXPECT_EQ(GetDialPrefix(&prefix), -1);
  EXPECT_EQ(GetVoiceNumber(&voice), -1);
  EXPECT_EQ(GetCoverPageFiles(&top, &bottom), -1);
  EXPECT_EQ(prefix, "untouched");
  EXPECT_EQ(voice, "untouched");
  EXPECT_EQ(top, "untouched");
  EXPECT_EQ(bottom, "untouched");
}

TEST_F(SetupStoreTest, MissingServiceFileFindsNothing) {
  std::string out = "untouched", bottom = "untouched";
  EXPECT_EQ(GetServiceFaxNumber(&out, "FAX"), -1);
  EXPECT_EQ(GetServiceMaxAttempts("FAX"), -1);
  EXPECT_EQ(GetDialPrefix(&out), -1);
  // Two outputs depend on one lookup, so a failure must leave both as they were.
  EXPECT_EQ(GetCoverPageFiles(&out, &bottom), -1);
  EXPECT_EQ(out, "untouched");
}

}  // namespace
}  // namespace faxgate
