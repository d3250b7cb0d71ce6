/*
 * Tests how the gateway's setup is stored in two binary files, ADM.WDP with one admin record and
 * SRV.WDP with one record per service. Most tests pass SampleConfig or raw bytes through
 * WriteSetupFiles and ReadSetupFiles in a fresh temporary site. They then check the bytes at fixed
 * offsets, the gateway's own getters, or the configuration read back. Both files begin with the
 * same 246-byte header; the admin file is 1396 bytes long in total and each service record takes
 * 1684.
 */
#include "tools/setup_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/setup_format.h"
#include "lib/setup_store.h"
#include "tests/support/temp_site.h"
#include "tools/setup_text.h"

namespace faxgate::tools {
namespace {

using faxgate::testing::TempSite;

constexpr const char kAdmPath[] = "KVS/SETUP/ADM.WDP";
constexpr const char kSrvPath[] = "KVS/SETUP/SRV.WDP";

// The text of a field as stored: up to its NUL, and the NUL must be there.
std::string FieldAt(const std::string& file, size_t offset) {
  std::string field = file.substr(offset, kSetupTextWidth);
  size_t nul = field.find('\0');
  EXPECT_NE(nul, std::string::npos) << "field at " << offset << " not terminated";
  return field.substr(0, nul);
}

// Low byte first: the bytes 01 02 give 0x0201. The casts keep a byte above 0x7F from turning
// negative.
unsigned WordAt(const std::string& file, size_t offset) {
  return static_cast<unsigned char>(file[offset]) |
         (static_cast<unsigned char>(file[offset + 1]) << 8);
}

// One service has its fields filled in, one has just a name, a type and a class, and one has an
// unusual class, so that full, empty and odd records stand side by side.
SetupConfig SampleConfig() {
  SetupConfig c;
  c.admin.administrator = "GATEADMIN";
  c.admin.incoming_fax_to = "Printer";
  c.admin.printer_driver = "HPLJ4";
  c.admin.watchdog_minutes = "40";
  ServiceSettings fax;
  fax.name = "FAX";
  fax.type = "FAX";
  fax.service_class = kClassFax;
  fax.fax_number = "+41 1 234 56 78";
  fax.max_attempts = "7";
  fax.dial_prefix = "0,";
  fax.voice_number = "+41 1 234 56 00";
  fax.cover_top = "TOP";
  fax.cover_bottom = "BOTTOM";
  ServiceSettings mail;
  mail.name = "MHS";
  mail.type = "EMS";
  mail.service_class = kClassEms;
  ServiceSettings telex;
  telex.name = "TELEX";
  telex.type = "TLX";
  telex.service_class = 0x0201;  // shows the byte order of the class word
  c.services = {fax, mail, telex};
  return c;
}

// Every byte of the file outside the given fields is zero.
void ExpectZeroOutside(const std::string& file, size_t from, size_t to,
                       const std::vector<std::pair<size_t, size_t>>& fields) {
  // Checks the half-open range from..to; each pair in fields is an offset from the start of the
  // file and a width. The assertion ends the helper at the first wrong byte, so a shifted record
  // gives one message instead of hundreds.
  for (size_t i = from; i < to; ++i) {
    bool inside = false;
    for (const auto& [offset, width] : fields)
      inside = inside || (i >= offset && i < offset + width);
    if (!inside) {
      ASSERT_EQ(file[i], '\0') << "byte " << i;
    }
  }
}

TEST(SetupFilesTest, WritesFieldsAtTheirOffsets) {
  TempSite site;
  std::string error;
  ASSERT_EQ(WriteSetupFiles(SampleConfig(), &error), 0) << error;

  const std::string adm = site.ReadFile(kAdmPath);
  ASSERT_EQ(adm.size(), 1396u);
  const std::string banner = "\nThis is a binary file! Use faxgate-setup to display it.\n";
  EXPECT_EQ(adm.substr(0, banner.size()), banner);
  EXPECT_EQ(adm[banner.size()], '\x1A');
  // Between the 0x1A and the end of the header there is nothing but zeros.
  ExpectZeroOutside(adm, banner.size() + 1, 246, {});
  EXPECT_EQ(FieldAt(adm, 356), "GATEADMIN");
  EXPECT_EQ(FieldAt(adm, 676), "Printer");
  EXPECT_EQ(FieldAt(adm, 756), "HPLJ4");
  EXPECT_EQ(FieldAt(adm, 836), "40");
  // The four fields are given at full width because the FieldAt checks above have covered their
  // text. The other bytes of the record must be zero, not leftovers from memory.
  ExpectZeroOutside(adm, 246, adm.size(), {{356, 80}, {676, 80}, {756, 80}, {836, 80}});

  const std::string srv = site.ReadFile(kSrvPath);
  // Three records after the header: 246 + 3 * 1684 = 5298 bytes.
  ASSERT_EQ(srv.size(), 246u + 3 * 1684);
  EXPECT_EQ(srv.substr(0, 246), adm.substr(0, 246));
  const size_t fax = 246, mail = 246 + 1684, telex = 246 + 2 * 1684;
  EXPECT_EQ(FieldAt(srv, fax + 2), "FAX");
  EXPECT_EQ(FieldAt(srv, fax + 242), "FAX");
  EXPECT_EQ(FieldAt(srv, fax + 402), "+41 1 234 56 78");
  EXPECT_EQ(FieldAt(srv, fax + 482), "7");
  EXPECT_EQ(FieldAt(srv, fax + 1282), "0,");
  EXPECT_EQ(FieldAt(srv, fax + 1362), "+41 1 234 56 00");
  EXPECT_EQ(FieldAt(srv, fax + 1442), "TOP");
  EXPECT_EQ(FieldAt(srv, fax + 1522), "BOTTOM");
  // The class is a 16-bit word in the last two bytes of the record, 1682 and 1683.
  EXPECT_EQ(WordAt(srv, fax + 1682), 2u);
  EXPECT_EQ(FieldAt(srv, mail + 2), "MHS");
  EXPECT_EQ(FieldAt(srv, mail + 242), "EMS");
  EXPECT_EQ(WordAt(srv, mail + 1682), 0u);
  EXPECT_EQ(FieldAt(srv, telex + 2), "TELEX");
  EXPECT_EQ(WordAt(srv, telex + 1682), 0x0201u);
  for (size_t r : {fax, mail, telex}) {
    std::vector<std::pair<size_t, size_t>> known;
    // The same eight text fields, each 80 bytes wide, recur in each record. The offsets count from
    // the start of the record, so r is added to make them file offsets.
    for (size_t off : {2, 242, 402, 482, 1282, 1362, 1442, 1522}) known.push_back({r + off, 80});
    known.push_back({r + 1682, 2});
    ExpectZeroOutside(srv, r, r + 1684, known);
  }
  // Both temporary files must have been renamed into place.
  EXPECT_FALSE(site.Exists("KVS/SETUP/ADM.TMP"));
  EXPECT_FALSE(site.Exists("KVS/SETUP/SRV.TMP"));
}

// The gateway's own setup readers find every setting where the tool put it.
TEST(SetupFilesTest, TheGatewayReadsWhatItWrote) {
  TempSite site;
  std::string error;
  ASSERT_EQ(WriteSetupFiles(SampleConfig(), &error), 0) << error;
  // The getters answer from a cache kept by the process; without this reset they could return the
  // setup of an earlier test.
  ResetSetupCacheForTest();
  std::string text, top, bottom;
  ASSERT_EQ(GetAdministrator(&text), 0);
  EXPECT_EQ(text, "GATEADMIN");
  ASSERT_EQ(GetIncomingFaxTo(&text), 0);
  EXPECT_EQ(text, "Printer");
  ASSERT_EQ(GetPrinterDriver(&text), 0);
  EXPECT_EQ(text, "HPLJ4");
  EXPECT_EQ(GetWatchdogMinutes(), 40);
  std::vector<std::string> names;
  ASSERT_EQ(ListServices(&names, kClassFax), 0);
  EXPECT_EQ(names, std::vector<std::string>({"FAX"}));
  ASSERT_EQ(ListServices(&names, kClassAny), 0);
  EXPECT_EQ(names, std::vector<std::string>({"FAX", "MHS", "TELEX"}));
  // The whole word is compared, not its low byte: 0x0201 is not the TLX class although the type
  // says TLX. With no service of the class the call returns -1.
  EXPECT_EQ(ListServices(&names, kClassTlx), -1);  // TELEX carries class 0x0201
  // The service is found although its name is given in another case.
  ASSERT_EQ(GetServiceFaxNumber(&text, "fax"), 0);
  EXPECT_EQ(text, "+41 1 234 56 78");
  EXPECT_EQ(GetServiceMaxAttempts("FAX"), 7);
  // The MHS service has no number of attempts, and the getter then falls back to 5.
  EXPECT_EQ(GetServiceMaxAttempts("MHS"), 5);  // empty text
  ASSERT_EQ(GetDialPrefix(&text), 0);
  EXPECT_EQ(text, "0,");
  ASSERT_EQ(GetVoiceNumber(&text), 0);
  EXPECT_EQ(text, "+41 1 234 56 00");
  ASSERT_EQ(GetCoverPageFiles(&top, &bottom), 0);
  EXPECT_EQ(top, "TOP");
  EXPECT_EQ(bottom, "BOTTOM");
}

TEST(SetupFilesTest, ReadsBackWhatItWrote) {
  TempSite site;
  std::string error, warning;
  const SetupConfig written = SampleConfig();
  ASSERT_EQ(WriteSetupFiles(written, &error), 0) << error;
  SetupConfig read;
  ASSERT_EQ(ReadSetupFiles(&read, &error, &warning), 0) << error;
  EXPECT_EQ(warning, "");
  // The text form covers the settings of both files, so comparing it spares a check for each
  // field.
  EXPECT_EQ(FormatSetupText(read), FormatSetupText(written));
  ASSERT_EQ(read.services.size(), 3u);
  // The class keeps its high byte on the way back as well.
  EXPECT_EQ(read.services[2].service_class, 0x0201);
}

// A file of an outside editor: its uninterpreted bytes are dropped, every
// field the gateway reads comes through print and write unchanged, and a
// second pass gives the same bytes.
TEST(SetupFilesTest, PrintAndWriteKeepTheFieldsOfAForeignFile) {
  TempSite site;
  // Filled with 0x55 instead of zeros, so that bytes outside the known fields can be recognised if
  // they are carried over. The header is filler too: reading does not insist on the banner.
  std::string adm(1396, '\x55');
  // Replaces as many bytes as it writes, the text and its NUL, so the file keeps its length. The
  // filler behind the NUL stays and must not show up in the value.
  auto put = [](std::string* file, size_t offset, std::string_view text) {
    file->replace(offset, text.size() + 1, std::string(text) + '\0');
  };
  put(&adm, 356, "ADMIN");
  put(&adm, 676, "Both");
  put(&adm, 756, "");
  // The leading blanks are part of the stored text and must come back as they are, not trimmed or
  // turned into a number.
  put(&adm, 836, "  12");
  std::string srv(246 + 1684, '\x55');
  put(&srv, 246 + 2, "FAX");
  put(&srv, 246 + 242, "fax");
  put(&srv, 246 + 402, "123");
  put(&srv, 246 + 482, "3");
  for (size_t off : {1282, 1362, 1442, 1522}) put(&srv, 246 + off, "");
  srv[246 + 1682] = 2;
  srv[246 + 1683] = 0;
  site.WriteFile(kAdmPath, adm);
  site.WriteFile(kSrvPath, srv);

  std::string error, warning;
  SetupConfig first;
  ASSERT_EQ(ReadSetupFiles(&first, &error, &warning), 0) << error;
  EXPECT_EQ(first.admin.watchdog_minutes, "  12");
  SetupConfig parsed;
  // The text form lies between the read and the write, as it does for a user who prints the setup,
  // edits it and writes it back.
  ASSERT_EQ(ParseSetupText(FormatSetupText(first), &parsed, &error), 0) << error;
  ASSERT_EQ(WriteSetupFiles(parsed, &error), 0) << error;
  const std::string adm1 = site.ReadFile(kAdmPath), srv1 = site.ReadFile(kSrvPath);
  EXPECT_EQ(FieldAt(adm1, 836), "  12");
  EXPECT_EQ(FieldAt(srv1, 246 + 242), "fax");
  // Byte 300 is in the admin record but before its first known field at 356; in the service
  // record, byte 100 falls between the name, which ends at 82, and the type at 242.
  EXPECT_EQ(adm1[300], '\0');  // uninterpreted bytes are not carried over
  EXPECT_EQ(srv1[246 + 100], '\0');

  SetupConfig second;
  ASSERT_EQ(ReadSetupFiles(&second, &error, &warning), 0) << error;
  ASSERT_EQ(ParseSetupText(FormatSetupText(second), &parsed, &error), 0) << error;
  ASSERT_EQ(WriteSetupFiles(parsed, &error), 0) << error;
  // The first pass drops the filler; the second has nothing left to drop and must change nothing.
  EXPECT_EQ(site.ReadFile(kAdmPath), adm1);
  EXPECT_EQ(site.ReadFile(kSrvPath), srv1);
}

TEST(SetupFilesTest, RefusesDamagedFiles) {
  // Stands for a file that is not created at all, as opposed to size 0, which is an empty file.
  constexpr long kMissing = -1;
  const struct {
    const char* name;
    long adm_size;
    long srv_size;
    const char* error;
  } cases[] = {
      {"admin missing", kMissing, 246, "SETUP\\ADM.WDP: cannot open: "},
      {"admin empty", 0, 246, "SETUP\\ADM.WDP: no complete admin record"},
      {"admin short header", 245, 246, "SETUP\\ADM.WDP: cannot read the setup header"},
      {"admin short record", 1395, 246, "SETUP\\ADM.WDP: no complete admin record"},
      {"service missing", 1396, kMissing, "SETUP\\SRV.WDP: cannot open: "},
      {"service short header", 1396, 100, "SETUP\\SRV.WDP: cannot read the setup header"},
  };
  for (const auto& t : cases) {
    TempSite site;
    site.MakeDir("KVS/SETUP");
    if (t.adm_size != kMissing) site.WriteFile(kAdmPath, std::string(t.adm_size, '\0'));
    if (t.srv_size != kMissing) site.WriteFile(kSrvPath, std::string(t.srv_size, '\0'));
    SetupConfig c;
    std::string error, warning;
    EXPECT_EQ(ReadSetupFiles(&c, &error, &warning), -1) << t.name;
    // Just the start is compared, as the reason the system gives for a failed open may follow.
    EXPECT_EQ(error.substr(0, std::string(t.error).size()), t.error) << t.name << ": " << error;
  }
}

TEST(SetupFilesTest, SkipsAndReportsAFragmentAfterTheLastRecord) {
  TempSite site;
  std::string error, warning;
  ASSERT_EQ(WriteSetupFiles(SampleConfig(), &error), 0) << error;
  std::string srv = site.ReadFile(kSrvPath);
  // 5297 bytes are left: the header, two whole records and 1683 bytes of the third.
  site.WriteFile(kSrvPath, srv.substr(0, srv.size() - 1));  // third record cut short
  SetupConfig c;
  ASSERT_EQ(ReadSetupFiles(&c, &error, &warning), 0) << error;
  EXPECT_EQ(c.services.size(), 2u);
  EXPECT_EQ(warning, "SETUP\\SRV.WDP: 1683 bytes after the last service record skipped");

  // The same c is filled again, so the two services of the first read must be replaced, not kept.
  site.WriteFile(kSrvPath, "");  // an empty file: no header, no services
  ASSERT_EQ(ReadSetupFiles(&c, &error, &warning), 0) << error;
  EXPECT_TRUE(c.services.empty());
}

TEST(SetupFilesTest, CreatesTheSetupDirectory) {
  TempSite site;
  // Makes sure the directory is really absent; otherwise the test would prove nothing.
  ASSERT_FALSE(site.Exists("KVS/SETUP"));
  SetupConfig empty;
  std::string error;
  ASSERT_EQ(WriteSetupFiles(empty, &error), 0) << error;
  // Even an empty configuration gives a full-size admin record, while the service file is then
  // just a header.
  EXPECT_EQ(site.ReadFile(kAdmPath).size(), 1396u);
  EXPECT_EQ(site.ReadFile(kSrvPath).size(), 246u);
}

// A ".TMP" file that cannot be written leaves both setup files as they were.
TEST(SetupFilesTest, AFailedWriteChangesNeitherFile) {
  for (const char* blocked : {"KVS/SETUP/ADM.TMP", "KVS/SETUP/SRV.TMP"}) {
    TempSite site;
    site.WriteFile(kAdmPath, "old admin");
    site.WriteFile(kSrvPath, "old services");
    // With SRV.TMP blocked, the admin part could still be written. That ADM.WDP stays old shows
    // that neither file is replaced before both temporary files are complete.
    site.MakeDir(blocked);  // a directory where the temporary file goes
    std::string error;
    EXPECT_EQ(WriteSetupFiles(SampleConfig(), &error), -1) << blocked;
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
    EXPECT_EQ(site.ReadFile(kAdmPath), "old admin") << blocked;
    EXPECT_EQ(site.ReadFile(kSrvPath), "old services") << blocked;
    if (std::string(blocked) == "KVS/SETUP/SRV.TMP") {
      // The finished ADM.TMP must be removed when the second file fails. The other round has no
      // such check because ADM.TMP is the blocking directory itself.
      EXPECT_FALSE(site.Exists("KVS/SETUP/ADM.TMP"));
    }
  }
}

}  // namespace
}  // namespace faxgate::tools
