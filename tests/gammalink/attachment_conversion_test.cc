// Attachment conversion against the scripted converters.
#include "gammalink/attachment_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/endian.h"
#include "lib/console.h"
#include "tests/gammalink/gammalink_site.h"

namespace faxgate::gammalink {
namespace {

using faxgate::testing::ConsoleLine;
using faxgate::testing::GammaSite;
using Words = std::vector<std::string>;

std::string Le32(uint32_t v) {
  unsigned char b[4];
  dos::EncodeU32(b, v);
  return std::string(reinterpret_cast<char*>(b), 4);
}

// A DCX file of the pages, its table as a writer lays it out.
std::string Dcx(const std::vector<std::string>& pages) {
  std::string table = Le32(987654321);
  // The first page starts right after the table: one word for the magic, one per page and one for
  // the end mark, four bytes each. Two pages give 4 * (2 + 2) = 16, and if the first is "aaaa" the
  // second offset is 20.
  uint32_t at = 4 * (static_cast<uint32_t>(pages.size()) + 2);
  for (const std::string& p : pages) {
    table += Le32(at);
    at += static_cast<uint32_t>(p.size());
  }
  // A zero offset ends the table. With no pages the file is just 8 bytes, magic and end mark,
  // which the test for a file without pages relies on.
  table += Le32(0);
  for (const std::string& p : pages) table += p;
  return table;
}

// The banner carries MAILHUB, the name in the expected ConsoleLine texts, so the exact output
// comparisons depend on SetUp. GoogleTest makes a new fixture object for each test, so g_ and
// pass_ are constructed anew.
class ConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConsoleForTest();
    SetBanner("Version 2.3", "MAILHUB", " ");
  }
  // The one recorded call, without the program's own name in front.
  Words OnlyCall() {
    auto calls = g_.Calls();
    // EXPECT and not ASSERT, since ASSERT macros return without a value and don't compile in a
    // function that returns Words. With no call recorded, the empty result makes the caller's
    // comparison fail instead of reading calls[0] of an empty vector.
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? Words() : calls[0];
  }
  GammaSite g_;
  // The plain copy test uses this as constructed and depends on quality being off by default,
  // because quality mode sends the same file to a converter.
  PassContext pass_;
};

TEST_F(ConversionTest, ExtensionChoosesConverterArgumentsAndMessage) {
  struct Case {
    const char* source;
    int font;
    int mode;
    Words call;
    const char* message;
  };
  // The extension is matched without regard to case. In the PCL and text rows mode 0 gives -v1 and
  // mode 1 gives -v0, while PCX has -v2 in both. Font 1 turns the text switches -i6 -n66 -x2 into
  // -i8 -n88 -x3; font 9 adds -y2 for PCX and -n0 -t1 -b1 for text. A name without a known
  // extension is text, and in DIR.PS\NOTE the .PS belongs to the folder, so it doesn't count.
  const std::vector<Case> cases = {
      {"REPORT.PS", 0, 1, {"FAXPS.EXE", "-p0", "-q1"}, "Converting Postscript file %s into %s"},
      {"report.ps", 0, 1, {"FAXPS.EXE", "-p0", "-q1"}, "Converting Postscript file %s into %s"},
      {"A.PCL", 0, 0, {"FAXPCL.EXE", "-v1", "-d0"}, "Converting PCL file %s into %s"},
      {"A.PCL", 0, 1, {"FAXPCL.EXE", "-v0", "-d0"}, "Converting PCL file %s into %s"},
      {"B.CUT", 0, 1, {"FAXC.EXE", "-d1", "-f0"}, "Converting Halo file %s into %s"},
      {"C.TIF", 0, 1, {"FAXC.EXE", "-t1", "-f0"}, "Converting TIFF file %s into %s"},
      {"D.MTF", 0, 1, {"FAXC.EXE", "-n1"}, "Converting MacTiff file %s into %s"},
      {"E.PCX", 0, 1, {"FAXC.EXE", "-b1", "-f0", "-v2"}, "Converting PCX file %s into %s"},
      {"LOGO.PCX", 9, 0, {"FAXC.EXE", "-b1", "-y2", "-f0", "-v2"}, "Converting PCX file %s into %s"},
      {"F.RSS", 0, 1, {"FAXC.EXE", "-r1", "-f0"},
       "Converting Raster file %s into %s at standard reolution"},
      {"G.RSF", 0, 1, {"FAXC.EXE", "-r1", "-v2", "-f0"},
       "Converting Raster file %s into %s at fine resolution"},
      {"H.FAX", 0, 1, {"FAXC.EXE", "-e", "-s1", "-f0"}, "Cleaning up fax file %s into %s"},
      {"I.EPN", 0, 1, {"FAXE.EXE"}, "Converting Epson file %s into %s"},
      {"J.PRP", 0, 1, {"FAXA.EXE", "-l0", "-r215"}, "Converting AutoCad file %s into %s"},
      {"K.PLT", 0, 1, {"FAXV.EXE", "-l0", "-r215", "-s1", "-wA"}, "Converting HPGL file %s into %s"},
      {"README", 0, 0, {"FAXW.EXE", "-e1", "-c0", "-i6", "-n66", "-x2", "-v1", "-f0"},
       "Converting text file %s into %s"},
      {"DATA.XYZ", 1, 1, {"FAXW.EXE", "-e1", "-c0", "-i8", "-n88", "-x3", "-v0", "-f0"},
       "Converting text file %s into %s"},
      {"BANNER.TXT", 9, 1,
       {"FAXW.EXE", "-e1", "-c0", "-i6", "-n66", "-x2", "-v0", "-f0", "-n0", "-t1", "-b1"},
       "Converting text file %s into %s"},
      {"DIR.PS\\NOTE", 0, 0, {"FAXW.EXE", "-e1", "-c0", "-i6", "-n66", "-x2", "-v1", "-f0"},
       "Converting text file %s into %s"},
  };
  const std::string target = "OUTGOING\\F001P001.TIF";
  for (const Case& c : cases) {
    // Recorded calls outlive a case, and OnlyCall wants exactly one.
    g_.ClearCalls();
    ::testing::internal::CaptureStdout();
    int status = ConvertAttachment(pass_, c.source, target, c.font, c.mode);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << c.source;
    // The rows leave out the two file names, since source and target end the command line in this
    // order for all converters here. E.PCX becomes FAXC.EXE -b1 -f0 -v2 E.PCX
    // OUTGOING\F001P001.TIF.
    Words expected = c.call;
    expected.push_back(c.source);
    expected.push_back(target);
    EXPECT_EQ(OnlyCall(), expected) << c.source;
    char line[256];
    // The row's message is itself the format, so a new row needs exactly two %s, the source first
    // and the target second.
    std::snprintf(line, sizeof line, c.message, c.source, target.c_str());
    // Compares the whole output, so an extra console line during a conversion fails the test.
    EXPECT_EQ(out, ConsoleLine("MAILHUB", line)) << c.source;
  }
}

TEST_F(ConversionTest, ConverterStatusAndMissingConverterAreReturned) {
  // The scripted exit code is found by the source's file name with .RC added. It comes back
  // unchanged as 6, which keeps it apart from the -1 for a converter that isn't there.
  g_.Board("BAD.PS.RC", "6");
  EXPECT_EQ(ConvertAttachment(pass_, "BAD.PS", "OUTGOING\\F001P001.TIF", 0, 1), 6);
  g_.RemoveStandIn("FAXPS.EXE");
  EXPECT_EQ(ConvertAttachment(pass_, "GOOD.PS", "OUTGOING\\F002P001.TIF", 0, 1), -1);
}

TEST_F(ConversionTest, PlainTextCopyDefusesGraphicsReferencesOfMailUsers) {
  // The "@" ends the first 2048-byte block and its "/" starts the next.
  const std::string head = "Hello @/C:\\KVS\\INCOMING\\1234.DCX@/ and @@/ and @ / and /@\n";
  // A space goes between an "@" and a "/" right behind it, also when another "@" stands in front;
  // "@ /" and "/@" stay as they are. The three pairs in this line make the copy three bytes
  // longer, so output positions no longer match input positions.
  const std::string defused_head =
      "Hello @ /C:\\KVS\\INCOMING\\1234.DCX@ / and @@ / and @ / and /@\n";
  // Pads to 2047 bytes, which puts the next "@" at index 2047 and its "/" at 2048. A copy that
  // looks for the pair within one block would miss it, so the last character of a block has to be
  // remembered for the next.
  const std::string filler(2047 - head.size(), 'x');
  const std::string text = head + filler + "@/end\n";
  // Stops the test if an edit moves the pair off the block edge, where it would still pass without
  // trying the carry-over.
  ASSERT_EQ(text[2047], '@');
  g_.Write("KVS/NOTE.TXT", text);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ConvertAttachment(pass_, "NOTE.TXT", "OUTGOING\\F001P001.TIF", 0, 1), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Font 0, mode 1 and no quality mode mean a plain copy, with no converter and no console
  // message.
  EXPECT_TRUE(g_.Calls().empty());
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F001P001.TIF"), defused_head + filler + "@ /end\n");

  // The gateway's own text keeps its references.
  EXPECT_EQ(ConvertAttachment(pass_, "NOTE.TXT", "OUTGOING\\F002P001.TIF", 0, 1, FileOrigin::kGateway), 0);
  // The source is the same, but with kGateway the copy is byte for byte. The first call names no
  // origin, so the treatment for mail users is the default.
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F002P001.TIF"), text);

  // A missing source is a failed copy.
  EXPECT_EQ(ConvertAttachment(pass_, "NONE.TXT", "OUTGOING\\F003P001.TIF", 0, 1), 30002);
}

TEST_F(ConversionTest, TextIsConvertedInQualityModeOrWithOtherOptions) {
  g_.Write("KVS/NOTE.TXT", "text\n");
  struct Case {
    bool quality;
    int font;
    int mode;
    const char* v;
  };
  // Each case differs from the plain copy settings (no quality, font 0, mode 1) in one value, and
  // one is enough to start the converter.
  for (const Case& c : {Case{true, 0, 1, "-v0"}, Case{false, 0, 0, "-v1"}, Case{false, 1, 1, "-v0"}}) {
    g_.ClearCalls();
    pass_.quality = c.quality;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ConvertAttachment(pass_, "NOTE.TXT", "OUTGOING\\F001P001.TIF", c.font, c.mode), 0);
    ::testing::internal::GetCapturedStdout();
    Words call = OnlyCall();
    // Guards the index below: call[6] is the -v word, which follows -x2 or -x3.
    ASSERT_GE(call.size(), 9u);
    EXPECT_EQ(call[0], "FAXW.EXE");
    EXPECT_EQ(call[6], c.v);
  }
}

TEST_F(ConversionTest, DcxIsSplitIntoPcxPagesAndEachPageConverted) {
  g_.Write("KVS/SCAN.DCX", Dcx({"first page", "second", "third page!"}));
  ::testing::internal::CaptureStdout();
  int status = ConvertAttachment(pass_, "SCAN.DCX", "OUTGOING\\F005P001.TIF", 0, 1);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  // Pages count from 1, and the number replaces the last three digits of the target's name. The
  // extracted PCX files are still there after the conversion.
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F005P001.PCX"), "first page");
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F005P002.PCX"), "second");
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F005P003.PCX"), "third page!");
  auto calls = g_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  // Calls come in page order, each from its own PCX to the TIF of the same number, so the target
  // named in the request is just the first of three outputs.
  for (int i = 0; i < 3; ++i) {
    std::string n = std::to_string(i + 1);
    EXPECT_EQ(calls[i], (Words{"FAXC.EXE", "-b1", "-f0", "-v2", "OUTGOING\\F005P00" + n + ".PCX",
                               "OUTGOING\\F005P00" + n + ".TIF"}));
    EXPECT_TRUE(g_.Exists("KVS/OUTGOING/F005P00" + n + ".TIF"));
  }
  // Just the first message, 80 characters long, is compared; the output of the later steps follows
  // it.
  EXPECT_EQ(out.substr(0, 80),
            ConsoleLine("MAILHUB", "Extracting PCX file OUTGOING\\F005P001.PCX from SCAN.DCX"));

  // Font 9 gives the logo switches.
  g_.ClearCalls();
  g_.Write("KVS/ONE.DCX", Dcx({"only"}));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ConvertAttachment(pass_, "ONE.DCX", "OUTGOING\\F006P001.TIF", 9, 0), 0);
  ::testing::internal::GetCapturedStdout();
  // Mode 0 gives the same -v2 as mode 1 above, so -y2 comes from the font and not from the mode.
  EXPECT_EQ(OnlyCall(), (Words{"FAXC.EXE", "-b1", "-y2", "-f0", "-v2", "OUTGOING\\F006P001.PCX",
                               "OUTGOING\\F006P001.TIF"}));
}

TEST_F(ConversionTest, FirstFailingDcxPageStopsTheConversion) {
  g_.Write("KVS/SCAN.DCX", Dcx({"one", "two", "three"}));
  // Gives exit code 5 to page 2 alone, matched by the PCX name without its folder.
  g_.Board("F007P002.PCX.RC", "5");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(ConvertAttachment(pass_, "SCAN.DCX", "OUTGOING\\F007P001.TIF", 0, 1), 5);
  ::testing::internal::GetCapturedStdout();
  // Two calls and not three: once page 2 has failed, page 3 isn't converted.
  EXPECT_EQ(g_.CallsOf("FAXC.EXE").size(), 2u);
}

TEST_F(ConversionTest, DcxWithoutPagesIsAConversionError) {
  g_.Write("KVS/EMPTY.DCX", Dcx({}));
  ::testing::internal::CaptureStdout();
  // The table is sound here, just empty. The result is -1 as for an unsound file, but the message
  // is a different one.
  EXPECT_EQ(ConvertAttachment(pass_, "EMPTY.DCX", "OUTGOING\\F010P001.TIF", 0, 1), -1);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(ConsoleLine("MAILHUB", "ERROR: No pages in DCX file EMPTY.DCX")), std::string::npos) << out;
  EXPECT_TRUE(g_.Calls().empty());
  EXPECT_FALSE(g_.Exists("KVS/OUTGOING/F010P001.TIF"));
}

TEST_F(ConversionTest, DcxWithMoreThan48PagesIsReadWhole) {
  std::vector<std::string> pages;
  for (int i = 1; i <= 60; ++i) pages.push_back("page " + std::to_string(i));
  g_.Write("KVS/BIG.DCX", Dcx(pages));
  ::testing::internal::CaptureStdout();
  // Calls the extraction alone, which returns the number of pages, or -1 on failure, and needs no
  // converter.
  EXPECT_EQ(ExtractDcxPages("BIG.DCX", "OUTGOING\\F008P001.TIF"), 60);
  ::testing::internal::GetCapturedStdout();
  // Page 49 is the first past 48 and page 60 the last, so a table cut at a fixed size would show
  // up here.
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F008P049.PCX"), "page 49");
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F008P060.PCX"), "page 60");
}

TEST_F(ConversionTest, UnsoundDcxFilesAreRefused) {
  std::string good = Dcx({"aaaa", "bbbb"});  // table of 16 bytes, pages at 16 and 20
  std::string thousand = Le32(987654321);
  // One-byte pages at 4008, 4009 and so on up to 5007, the last byte of a 5008-byte file. Nothing
  // but the number of pages is wrong with it, so the refusal has to come from the page limit.
  for (int i = 0; i < 1000; ++i) thousand += Le32(4 * 1002 + i);
  thousand += Le32(0) + std::string(1000, 'p');
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The rows stay close to the sound file, so that one check at a time decides. The wrong magic
  // differs in its fourth byte alone, and the cut table ends 2 bytes into the second offset. Equal
  // offsets would make an empty page, 400 lies past the end of a 24-byte file, and 4 points into
  // the 16-byte table.
  const std::vector<Case> cases = {
      {"wrong magic", "\xB1\x68\xDE\x3B" + good.substr(4)},
      {"empty file", ""},
      {"table without end mark", good.substr(0, 10)},
      {"offsets do not increase", Le32(987654321) + Le32(20) + Le32(16) + Le32(0) + "aaaabbbb"},
      {"equal offsets", Le32(987654321) + Le32(16) + Le32(16) + Le32(0) + "aaaabbbb"},
      {"offset past the end", Le32(987654321) + Le32(16) + Le32(400) + Le32(0) + "aaaabbbb"},
      {"offset inside the table", Le32(987654321) + Le32(4) + Le32(16) + Le32(0) + "aaaabbbb"},
      {"1000 pages", thousand},
  };
  for (const Case& c : cases) {
    g_.Write("KVS/BAD.DCX", c.bytes);
    g_.ClearCalls();
    ::testing::internal::CaptureStdout();
    int status = ConvertAttachment(pass_, "BAD.DCX", "OUTGOING\\F009P001.TIF", 0, 1);
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, -1) << c.what;
    EXPECT_NE(out.find(ConsoleLine("MAILHUB", "ERROR: Extracting PCX files from BAD.DCX")),
              std::string::npos)
        << c.what << out;
    // A refused file must not reach a converter, not even with the pages that come before the
    // damage.
    EXPECT_TRUE(g_.Calls().empty()) << c.what;
  }
  // The same file whole is fine, and 999 pages are allowed.
  g_.Write("KVS/BAD.DCX", good);
  ::testing::internal::CaptureStdout();
  // The undamaged file gives 2 pages, which shows that the refusals come from the damage and not
  // from how the file is built.
  EXPECT_EQ(ExtractDcxPages("BAD.DCX", "OUTGOING\\F009P001.TIF"), 2);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_.Read("KVS/OUTGOING/F009P002.PCX"), "bbbb");
  EXPECT_EQ(ExtractDcxPages("NONE.DCX", "OUTGOING\\F009P001.TIF"), -1);
}

// The number is padded to three digits, 3 as 003 and 12 as 012, and 999 is the largest that fits.
// Folder and fax number stay as they are, and the extension is taken as given, so its case follows
// the argument.
TEST(PageFileNameTest, LastThreeCharactersOfTheNameTakeThePage) {
  EXPECT_EQ(PageFileName("OUTGOING\\F005P001.TIF", 3, ".PCX"), "OUTGOING\\F005P003.PCX");
  EXPECT_EQ(PageFileName("C:\\KVS\\INCOMING\\A002P001.pcx", 12, ".pcx"), "C:\\KVS\\INCOMING\\A002P012.pcx");
  EXPECT_EQ(PageFileName("OUTGOING\\F005P001.TIF", 999, ".TIF"), "OUTGOING\\F005P999.TIF");
}

}  // namespace
}  // namespace faxgate::gammalink
