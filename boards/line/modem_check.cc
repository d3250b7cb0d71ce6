/*
 * Puts AT commands to a modem one at a time and turns the replies into a verdict. PrepareFaxModem
 * stops at the first step refused, while CheckModem notes a refused question and goes on, and
 * tries the preparation only when the class list holds Class 1. Preparation leaves the modem in
 * Class 1 for the call to come; the check, which makes no call, asks for class 0 again when it is
 * through.
 */
#include "boards/line/modem_check.h"

#include <vector>

#include "boards/line/class1_fax.h"

namespace faxgate::boards {

namespace {

constexpr int kCommandMs = 5000;

const char* ModemName(ModemKind kind) {
  switch (kind) {
    case ModemKind::kV17: return "V.17 (14400 bit/s)";
    case ModemKind::kV29: return "V.29 (9600 bit/s)";
    case ModemKind::kV27ter: return "V.27ter (4800 bit/s)";
  }
  return "?";
}

Result Refused(const Class1Modem& modem, const std::string& command, ModemReply reply) {
  const std::string at = "AT" + command;
  if (reply == ModemReply::kTimeout) return Result::Error(-1, "the modem " + modem.device() + " does not answer " + at);
  if (reply == ModemReply::kGone) return Result::Error(-1, "the modem " + modem.device() + " is gone: its port failed at " + at);
  return Result::Error(-1, "the modem " + modem.device() + " answers " + at + " with " + ModemReplyText(reply));
}

// The answer lines of a question, without the echo of it.
std::string Answer(const std::string& command, const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    // Only a line equal to the whole command is taken for its echo; what is left is joined, so "a"
    // and "b" give "a / b".
    if (line == "AT" + command) continue;
    if (!out.empty()) out += " / ";
    out += line;
  }
  return out;
}

}  // namespace

Result PrepareFaxModem(Class1Modem* modem, ModemKind* fastest) {
  // Echo goes off first, so that the lines later read for +FTM=? are the answer alone.
  for (const char* command : {"E0", "+FCLASS=1"}) {
    const ModemReply reply = modem->Command(command, kCommandMs);
    if (reply != ModemReply::kOk) return Refused(*modem, command, reply);
  }
  std::vector<std::string> lines;
  const ModemReply reply = modem->Command("+FTM=?", kCommandMs, &lines);
  if (reply != ModemReply::kOk) return Refused(*modem, "+FTM=?", reply);
  if (!FastestModemOf(lines, fastest)) {
    return Result::Error(-1, "the modem " + modem->device() + " offers no fax modulation (AT+FTM=? gives \"" +
                                 Answer("+FTM=?", lines) + "\")");
  }
  return Result::Ok();
}

Result CheckModem(const std::string& device, std::string* text) {
  text->clear();
  Class1Modem modem;
  Result r = modem.Open(device);
  if (!r.ok()) return r;
  // The last step whose failure is returned as an error; after it, a refusal goes into the text
  // and the check itself succeeds.
  ModemReply reply = modem.Command("E0", kCommandMs);
  if (reply != ModemReply::kOk) return Refused(modem, "E0", reply);
  bool class1 = false;
  for (const std::string command : {"I", "+FCLASS=?", "+FTM=?", "+FRM=?"}) {
    std::vector<std::string> lines;
    reply = modem.Command(command, kCommandMs, &lines);
    const std::string answer = reply == ModemReply::kOk ? Answer(command, lines) : ModemReplyText(reply);
    *text += "AT" + command + ": " + answer + "\n";
    if (command == "+FCLASS=?" && reply == ModemReply::kOk) {
      // "0,1,1.0" or "(0-2)": a list in which Class 1 stands.
      for (size_t i = 0; i < answer.size(); ++i) {
        // A 1 counts only as a whole entry or before a point: in "0,1,1.0" the first 1 stands
        // between commas and passes, while the 1 in "2.1" follows a point and does not.
        const bool starts = i == 0 || answer[i - 1] == ',' || answer[i - 1] == '(' || answer[i - 1] == ' ';
        const bool ends = i + 1 == answer.size() || answer[i + 1] == ',' || answer[i + 1] == ')' || answer[i + 1] == '.';
        if (answer[i] == '1' && starts && ends) class1 = true;
        // A range counts when 1 lies within it, judged by the one character on each side of the
        // dash: "0-2" passes, "2-3" does not.
        if (answer[i] == '-' && i > 0 && answer[i - 1] <= '1' && i + 1 < answer.size() && answer[i + 1] >= '1') class1 = true;
      }
    }
  }
  ModemKind fastest = ModemKind::kV27ter;
  r = class1 ? PrepareFaxModem(&modem, &fastest) : Result::Error(-1, "no Class 1 in its AT+FCLASS=? answer");
  // Sent whether or not the modem proved ready; the reply is ignored because the verdict already
  // stands in r.
  modem.Command("+FCLASS=0", kCommandMs);
  if (r.ok()) {
    *text += std::string("ready: a Class 1 fax modem, pages up to ") + ModemName(fastest) + "\n";
  } else {
    *text += "not ready: " + r.what() + "\n";
  }
  return Result::Ok();
}

}  // namespace faxgate::boards
