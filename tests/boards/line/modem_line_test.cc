// The modem line against spandsp's T.31 modem emulator on a pseudo-terminal,
// whose line leads to the simulated line's remote machines.
#include <gtest/gtest.h>

#include <memory>

#include "boards/line/board_settings.h"
#include "boards/line/class1_fax.h"
#include "boards/line/class1_modem.h"
#include "boards/line/fax_line.h"
#include "boards/line/lines.h"
#include "boards/line/modem_check.h"
#include "dos/serial_port.h"
#include "tests/boards/line/line_test_support.h"
#include "tests/boards/line/modem_emulator.h"
#include "tests/support/temp_site.h"

namespace faxgate::boards {
namespace {

// Holds both ends of a call: the emulator, which owns the device and the remotes behind it, and
// the settings the driver's line is made from. StartModem must run before Dial, because the device
// name is known only once the emulator has made its pseudo-terminal.
class ModemLineTest : public ::testing::Test {
 protected:
  ModemLineTest() : site_(false) {}

  // A modem whose calls reach the remotes of these [line] rules.
  void StartModem(const std::string& rules) {
    BoardSettings remotes;
    Result r = ParseBoardSettings("[line]\n" + rules, "BOARD.CFG", &remotes);
    ASSERT_TRUE(r.ok()) << r.what();
    emulator_ = std::make_unique<testing::ModemEmulator>(remotes, site_.root());
    ASSERT_TRUE(emulator_->Start());
    // The driver's settings get the same rules as the emulator plus the device. The modem line
    // needs only the device, but a simulated line made from these settings then meets the same
    // remotes.
    r = ParseBoardSettings("[line]\nline = modem \"" + emulator_->device() + "\"\n" + rules, "BOARD.CFG", &settings_);
    ASSERT_TRUE(r.ok()) << r.what();
  }

  // Makes a new line from settings_ for each call, so a test can change modem_device between two
  // calls and the next one uses it.
  Result Dial(const std::string& number, const std::vector<FaxPage>& pages, CallReport* report) {
    return MakeModemLine(settings_)->Dial({number, "FAXGATE 1", "", pages}, report);
  }

  // Declared before the emulator and so destroyed after it: the emulator's thread has ended and
  // its call is closed before the folder it writes to goes away.
  testing::TempSite site_;
  std::unique_ptr<testing::ModemEmulator> emulator_;
  BoardSettings settings_;
};

// The site's BOARD.CFG names the modem; the caller sees only a FaxLine.
TEST_F(ModemLineTest, PagesSentThroughTheModemArriveWithTheirPixels) {
  StartModem("5551234 = csid \"ACME SALES\"\n");
  // This file holds no csid rule; only the emulator knows the name ACME SALES. When it turns up in
  // the report, it must have come over the line from the remote.
  site_.WriteFile("BOARD.CFG", "[line]\r\nline = modem " + emulator_->device() + "\r\n");
  std::unique_ptr<FaxLine> line;
  Result r = OpenSiteLine(site_.root(), &line);
  ASSERT_TRUE(r.ok()) << r.what();
  const std::vector<FaxPage> pages = {testing::TextLikePage(1, 500, Resolution::kFine),
                                      testing::TextLikePage(2, 250, Resolution::kStandard)};
  CallReport report;
  r = line->Dial({"555-1234", "FAXGATE 1", "", pages}, &report);
  ASSERT_TRUE(r.ok()) << r.what();
  EXPECT_EQ(report.outcome, CallOutcome::kDelivered);
  EXPECT_TRUE(report.connected);
  EXPECT_EQ(report.remote_csid, "ACME SALES");
  EXPECT_EQ(report.pages_delivered, 2);
  // The emulator records the number as the modem passed it on, so the dash of 555-1234 was gone by
  // then.
  EXPECT_EQ(emulator_->Dialled(), std::vector<std::string>{"5551234"});
  EXPECT_EQ(emulator_->CallerCsid(), "FAXGATE 1");
  // The emulator reports a rate of 0 when no page was received, so this also shows that pages came
  // in.
  EXPECT_EQ(emulator_->CallBitRate(), 14400);
  // This is line time, counted from the audio samples carried, not wall time; the emulator runs
  // its blocks faster than they would play.
  EXPECT_GT(emulator_->CallSeconds(), 10);
  auto kept = testing::ReadTiffPages(site_.Host("CALL1.TIF"));
  ASSERT_EQ(kept.size(), 2u);
  for (size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(kept[i].page.resolution, pages[i].resolution) << "page " << i + 1;
    EXPECT_EQ(testing::DifferentRows(kept[i].page, pages[i]), 0) << "page " << i + 1;
  }
}

// T.30 picks the modulation from what the remote offers; the driver asks the
// modem for it by its +FTM code.
TEST_F(ModemLineTest, PagesGoAtTheFastestModulationBothEndsOffer) {
  // The remote's limit decides here: V.29 goes up to 9600 bit/s and V.27ter up to 4800, both below
  // the 14400 of an unrestricted remote.
  StartModem("5550029 = modem V.29\n5550027 = modem V.27ter, compression t4-1d\n");
  const std::vector<FaxPage> pages = {testing::TextLikePage(3, 120, Resolution::kStandard)};
  for (const auto& [number, bit_rate] : {std::pair{"5550029", 9600}, std::pair{"5550027", 4800}}) {
    SCOPED_TRACE(number);
    CallReport report;
    Result r = Dial(number, pages, &report);
    ASSERT_TRUE(r.ok()) << r.what();
    EXPECT_EQ(report.outcome, CallOutcome::kDelivered);
    EXPECT_EQ(report.pages_delivered, 1);
    EXPECT_EQ(emulator_->CallBitRate(), bit_rate);
  }
  // One emulator takes both calls and numbers them in the order dialled, so CALL1 is the V.29 page
  // and CALL2 the V.27ter one.
  for (int call = 1; call <= 2; ++call) {
    auto kept = testing::ReadTiffPages(site_.Host("CALL" + std::to_string(call) + ".TIF"));
    ASSERT_EQ(kept.size(), 1u) << call;
    EXPECT_EQ(testing::DifferentRows(kept[0].page, pages[0]), 0) << call;
  }
}

// The noise and loss that make the simulated line fall back from V.17 to
// 12000 bit/s do the same through the modem; without ECM the page keeps
// every row but those the remote found damaged.
TEST_F(ModemLineTest, ANoisyLineFallsBackToASlowerModemAndStillDelivers) {
  StartModem("5550066 = noise -55, attenuation 21\n");
  const std::vector<FaxPage> pages = {testing::TextLikePage(3, 1000, Resolution::kFine)};
  CallReport report;
  Result r = Dial("5550066", pages, &report);
  ASSERT_TRUE(r.ok()) << r.what();
  EXPECT_EQ(report.outcome, CallOutcome::kDelivered);
  EXPECT_EQ(report.pages_delivered, 1);
  EXPECT_EQ(emulator_->CallBitRate(), 12000);
  auto kept = testing::ReadTiffPages(site_.Host("CALL1.TIF"));
  ASSERT_EQ(kept.size(), 1u);
  // Rows are matched within a window rather than by position: one dropped row would shift all rows
  // below it, and DifferentRows would count nearly the whole page as damaged.
  EXPECT_LE(testing::UnmatchedRows(kept[0].page, pages[0]), emulator_->CallBadRows());
  // Without this limit, the check above could pass on a page that was mostly lost, as long as the
  // remote counted the loss.
  EXPECT_LT(emulator_->CallBadRows(), 200);
}

// T.30's own time-outs find the dropped line (some seconds of wall time).
TEST_F(ModemLineTest, ARemoteThatHangsUpAfterPageOneIsAPartDelivery) {
  StartModem("5550006 = hang up after 1\n");
  const std::vector<FaxPage> pages = {testing::TextLikePage(1, 200, Resolution::kFine),
                                      testing::TextLikePage(2, 200, Resolution::kFine)};
  CallReport report;
  Result r = Dial("5550006", pages, &report);
  // A call cut off partway is still an ok Result; what became of it is in the report's outcome and
  // page count.
  ASSERT_TRUE(r.ok()) << r.what();
  EXPECT_EQ(report.outcome, CallOutcome::kHungUpPartway);
  EXPECT_TRUE(report.connected);
  EXPECT_EQ(report.pages_delivered, 1);
  auto kept = testing::ReadTiffPages(site_.Host("CALL1.TIF"));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(testing::DifferentRows(kept[0].page, pages[0]), 0);
}

TEST_F(ModemLineTest, CallsNoFaxMachineTakesEndAsOnTheSimulatedLine) {
  StartModem("5550001 = busy\n5550003 = no answer\n5550004 = no dial tone\n");
  const std::vector<FaxPage> pages = {testing::TextLikePage(1, 100, Resolution::kStandard)};
  const struct {
    const char* number;
    CallOutcome outcome;
  } cases[] = {
      {"5550001", CallOutcome::kBusy},
      {"5550003", CallOutcome::kNoAnswer},
      {"5550004", CallOutcome::kNoDialTone},
  };
  // Built from the same rules as the emulator's remotes, so each number must end alike on both
  // lines. The table pins the expected outcome as well, since two lines that were wrong in the
  // same way would still agree.
  auto simulated = MakeSimulatedLine(site_.root(), settings_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    CallReport modem_report;
    Result r = Dial(c.number, pages, &modem_report);
    ASSERT_TRUE(r.ok()) << r.what();
    CallReport simulated_report;
    ASSERT_TRUE(simulated->Dial({c.number, "FAXGATE 1", "", pages}, &simulated_report).ok());
    EXPECT_EQ(modem_report.outcome, c.outcome);
    EXPECT_EQ(modem_report.outcome, simulated_report.outcome);
    EXPECT_FALSE(modem_report.connected);
    EXPECT_EQ(modem_report.pages_delivered, 0);
  }
  // Even the call without a dial tone counts, because the emulator records the number before it
  // looks at how the remote answers. The simulated calls do not pass through it and add nothing.
  EXPECT_EQ(emulator_->Dialled().size(), 3u);
}

TEST_F(ModemLineTest, OnlyDialCharactersOfTheDialStringReachTheModem) {
  // The rule * takes whatever number is dialled, so a busy outcome says nothing about which
  // characters got through; the Dialled check does that.
  StartModem("* = busy\n");
  const std::vector<FaxPage> pages = {testing::TextLikePage(1, 100, Resolution::kStandard)};
  CallReport report;
  // The comma, a pause in a dial string, is kept; brackets, space, dash, semicolon and letters are
  // dropped. A semicolon that got through would end the dial string and leave ATH to be read as a
  // command.
  ASSERT_TRUE(Dial("9,(555) 12-34;ATH", pages, &report).ok());
  EXPECT_EQ(report.outcome, CallOutcome::kBusy);
  EXPECT_EQ(emulator_->Dialled(), std::vector<std::string>{"9,5551234"});
  // With no digit in it, this string leaves nothing to dial: Dial returns an error, and the count
  // below stays at the one earlier call.
  EXPECT_FALSE(Dial("ext. -", pages, &report).ok());
  EXPECT_EQ(emulator_->Dialled().size(), 1u);
}

TEST_F(ModemLineTest, AModemInUseOrMissingIsAnErrorNamingIt) {
  StartModem("* = busy\n");
  const std::vector<FaxPage> pages = {testing::TextLikePage(1, 100, Resolution::kStandard)};
  CallReport report;
  {
    // While this object has the device open, the line's own attempt to open it fails, and the
    // message carries the device path so that a user can tell which modem is meant.
    Class1Modem other;
    ASSERT_TRUE(other.Open(emulator_->device()).ok());
    Result r = Dial("5551234", pages, &report);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.what().find(emulator_->device() + " is in use"), std::string::npos) << r.what();
  }
  settings_.modem_device = site_.Host("NO-SUCH-MODEM");
  Result r = Dial("5551234", pages, &report);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.what().find("NO-SUCH-MODEM"), std::string::npos) << r.what();
  // A device that is no modem at all.
  settings_.modem_device = "/dev/null";
  // Reading /dev/null gives end of file at once and what is written to it vanishes, so no reply
  // can ever come. The error must say so rather than report a busy or unanswered call.
  r = Dial("5551234", pages, &report);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.what().find("the modem /dev/null is gone"), std::string::npos) << r.what();
  // None of the three failures got as far as dialling.
  EXPECT_TRUE(emulator_->Dialled().empty());
}

TEST_F(ModemLineTest, TheModemLineSendsOnly) {
  StartModem("");
  const std::vector<FaxPage> pages = {testing::TextLikePage(1, 100, Resolution::kStandard)};
  // Receive must fail with an error and leave the report without pages, so a caller cannot take
  // the refusal for an empty fax.
  ReceiveReport report;
  Result r = MakeModemLine(settings_)->Receive({"+1 555 0000", pages}, &report);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(report.pages.empty());
}

// CheckModem collects each command with the modem's answer in the text and ends with a verdict.
// The checks look for single lines, so other commands may be added without breaking them.
TEST_F(ModemLineTest, TheCheckShowsWhatTheModemSaysAndThatItIsClassOne) {
  StartModem("");
  std::string text;
  Result r = CheckModem(emulator_->device(), &text);
  ASSERT_TRUE(r.ok()) << r.what();
  EXPECT_NE(text.find("ATI: "), std::string::npos) << text;
  EXPECT_NE(text.find("AT+FCLASS=?: 0,1,1.0"), std::string::npos) << text;
  EXPECT_NE(text.find("AT+FTM=?: 24,48,72,73,74,96,97,98,121,122,145,146"), std::string::npos) << text;
  EXPECT_NE(text.find("ready: a Class 1 fax modem, pages up to V.17 (14400 bit/s)\n"), std::string::npos) << text;
  EXPECT_FALSE(CheckModem(site_.Host("NO-SUCH-MODEM"), &text).ok());
}

// A bare pseudo-terminal for the far end: the test speaks as the modem.
class RawModemTest : public ::testing::Test {
 protected:
  // The far end goes first, since opening it creates the device whose name the modem then opens.
  void SetUp() override {
    std::string name;
    ASSERT_EQ(far_.OpenPseudoTerminal(&name), 0);
    ASSERT_TRUE(modem_.Open(name).ok());
  }
  // Declared before modem_, so the modem closes its side while the far end still exists.
  dos::SerialPort far_;
  Class1Modem modem_;
};

// Frame data is binary: a CR LF in it are two bytes of the frame; only the
// CR LF that ends a reply is dropped.
TEST_F(RawModemTest, ACarriageReturnLineFeedInFrameDataIsKept) {
  // Reply and data are written in one go, so the three data bytes may already be waiting behind
  // CONNECT when Await returns. Await must take the reply with its own CR LF and leave 0d 0a 7e
  // for ReadByte.
  const std::string bytes = "CONNECT\r\n\x0d\x0a\x7e";
  ASSERT_EQ(far_.Write(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(modem_.Await(5000), ModemReply::kConnect);
  EXPECT_EQ(modem_.ReadByte(5000), 0x0d);
  EXPECT_EQ(modem_.ReadByte(5000), 0x0a);
  EXPECT_EQ(modem_.ReadByte(5000), 0x7e);
}

TEST(Class1Test, TheFastestModemIsTheFastestTheModemOffersWithAllBelowIt) {
  // A modem kind counts only if the slower kinds are offered too, since a call may have to fall
  // back to them. So 24,48,72,96,145 gives V.17, while 24,48,145,146 stops at V.27ter because the
  // V.29 codes 72 and 96 are absent. Brackets around the list make no difference.
  const struct {
    const char* answer;
    bool ok;
    ModemKind fastest;
  } cases[] = {
      {"24,48,72,73,74,96,97,98,121,122,145,146", true, ModemKind::kV17},
      {"(24,48,72,96)", true, ModemKind::kV29},
      {"24,48,72,96,145", true, ModemKind::kV17},
      {"24,48", true, ModemKind::kV27ter},
      {"24,48,145,146", true, ModemKind::kV27ter},  // V.17 without V.29 below it
      {"3", false, ModemKind::kV27ter},
      {"", false, ModemKind::kV27ter},
  };
  for (const auto& c : cases) {
    ModemKind fastest = ModemKind::kV27ter;
    EXPECT_EQ(FastestModemOf({"AT+FTM=?", c.answer}, &fastest), c.ok) << c.answer;
    // For an answer with no usable code only the false return is checked; the last column of those
    // rows is there just to fill the struct.
    if (c.ok) {
      EXPECT_EQ(fastest, c.fastest) << c.answer;
    }
  }
}

}  // namespace
}  // namespace faxgate::boards
