/*
 * Talks to a Class 1 fax modem over a serial port, as lines of text while it takes commands and as
 * a byte stream once it has answered CONNECT. Input passes through one buffer, so frame bytes that
 * arrive together with a result code stay there for the next ReadByte. Open comes first, since it
 * clears that buffer and the half-read line.
 */
#include "boards/line/class1_modem.h"

#include <algorithm>
#include <array>

#include "dos/syserror.h"

namespace faxgate::boards {

namespace {

struct ReplyName {
  const char* text;
  ModemReply reply;
};

// Verbose result codes (ATV1, the default).
constexpr ReplyName kReplies[] = {
    {"OK", ModemReply::kOk},
    {"CONNECT", ModemReply::kConnect},
    {"ERROR", ModemReply::kError},
    {"NO CARRIER", ModemReply::kNoCarrier},
    {"BUSY", ModemReply::kBusy},
    {"NO ANSWER", ModemReply::kNoAnswer},
    {"NO DIALTONE", ModemReply::kNoDialTone},
    {"NO DIAL TONE", ModemReply::kNoDialTone},
    {"+FCERROR", ModemReply::kFcError},
};

// The result code a line is, if it is one ("CONNECT 9600" is CONNECT).
bool ReplyOf(const std::string& line, ModemReply* reply) {
  for (const ReplyName& r : kReplies) {
    const std::string_view text = r.text;
    // Only CONNECT may carry a tail, and only after a space; the other codes must fill the whole
    // line.
    if (line == text || (r.reply == ModemReply::kConnect && line.rfind("CONNECT ", 0) == 0)) {
      *reply = r.reply;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* ModemReplyText(ModemReply reply) {
  for (const ReplyName& r : kReplies) {
    if (r.reply == reply) return r.text;
  }
  return reply == ModemReply::kTimeout ? "no answer from the modem" : "the modem's port failed";
}

// Reads the system's last error, so it must run straight after the port call that failed.
Result Class1Modem::PortError(const char* what) const {
  const int error = dos::LastError();
  if (dos::LastErrorKind() == dos::ErrorKind::kWouldBlock) {
    return Result::Error(-1, "the modem " + device_ + " is in use by another program", error);
  }
  return Result::Error(-1, std::string(what) + " " + device_ + ": " + dos::ErrorText(error), error);
}

Result Class1Modem::Open(const std::string& device) {
  device_ = device;
  input_.clear();
  next_ = 0;
  line_.clear();
  after_cr_ = false;
  if (port_.Open(device) != 0) return PortError("cannot open the modem");
  return Result::Ok();
}

// Gives the byte, -1 when none came in time, or -2 when the port failed. Dropping an LF can start
// a second wait of timeout_ms.
int Class1Modem::ReadByte(int timeout_ms) {
  for (;;) {
    if (next_ >= input_.size()) {
      input_.resize(512);
      next_ = 0;
      const int n = port_.Read(input_.data(), input_.size(), timeout_ms);
      input_.resize(n > 0 ? static_cast<size_t>(n) : 0);
      if (n < 0) return -2;
      if (n == 0) return -1;
    }
    const uint8_t c = input_[next_++];
    // A result code ends with CR LF; the data after CONNECT starts after the
    // LF. Only a reply's CR counts: CR LF inside frame data are data.
    const bool skip = after_cr_ && c == '\n';
    after_cr_ = false;
    if (!skip) return c;
  }
}

// The unfinished line lives in line_ between calls, so short polls work: "CONN" before a time-out
// and "ECT" with its CR in the next call still give CONNECT.
ModemReply Class1Modem::Await(int timeout_ms, std::vector<std::string>* lines) {
  const int64_t deadline = dos::SteadyMilliseconds() + timeout_ms;
  std::string& line = line_;
  // A modem that keeps talking without a result code still runs out of
  // time: past the deadline the port is polled once more, then no longer.
  bool polled_late = false;
  for (;;) {
    const int left = static_cast<int>(std::max<int64_t>(0, deadline - dos::SteadyMilliseconds()));
    if (left == 0 && next_ >= input_.size()) {
      if (polled_late) return ModemReply::kTimeout;
      polled_late = true;
    }
    const int c = ReadByte(left);
    if (c == -2) return ModemReply::kGone;
    if (c == -1) return ModemReply::kTimeout;
    // Await returns at the CR, with the LF perhaps not yet received; the flag outlives the call so
    // that a later ReadByte drops it.
    after_cr_ = c == '\r';
    if (c != '\r' && c != '\n') {
      if (line.size() < 256) line += static_cast<char>(c);
      continue;
    }
    // The CR LF a modem sends ahead of a result code makes empty lines.
    if (line.empty()) continue;
    ModemReply reply;
    const bool final = ReplyOf(line, &reply);
    if (!final && lines != nullptr) lines->push_back(line);
    line.clear();
    if (final) return reply;
  }
}

Result Class1Modem::SendRaw(std::string_view bytes) {
  if (port_.Write(bytes.data(), bytes.size()) != 0) return PortError("cannot write to the modem");
  return Result::Ok();
}

// Earlier input is not discarded, so the previous command's result code must have been read, or it
// is taken for this one's.
ModemReply Class1Modem::Command(std::string_view command, int timeout_ms, std::vector<std::string>* lines) {
  if (!SendRaw("AT" + std::string(command) + "\r").ok()) return ModemReply::kGone;
  return Await(timeout_ms, lines);
}

// A DLE in the data is doubled so the modem doesn't take it for a control code: 41 DLE 42 with end
// set goes out as 41 DLE DLE 42 DLE ETX. Empty data with end set still sends the closing DLE ETX.
Result Class1Modem::SendData(std::span<const uint8_t> data, bool end) {
  std::vector<uint8_t> out;
  out.reserve(data.size() + data.size() / 16 + 2);
  for (uint8_t b : data) {
    out.push_back(b);
    if (b == kDle) out.push_back(kDle);
  }
  if (end) {
    out.push_back(kDle);
    out.push_back(kEtx);
  }
  if (port_.Write(out.data(), out.size()) != 0) return PortError("cannot write to the modem");
  return Result::Ok();
}

}  // namespace faxgate::boards
