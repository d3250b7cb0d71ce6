// The command channel of a Class 1 fax modem (ITU-T T.31) on a serial
// port: AT commands and their result codes, and the data that flows
// between CONNECT and DLE ETX (a DLE byte doubled, DLE ETX the end).
#ifndef FAXGATE_BOARDS_LINE_CLASS1_MODEM_H_
#define FAXGATE_BOARDS_LINE_CLASS1_MODEM_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/serial_port.h"
#include "lib/result.h"

namespace faxgate::boards {

inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kEtx = 0x03;

// The final result codes of a command, and what else can end a wait.
enum class ModemReply {
  kOk,
  kConnect,
  kError,
  kNoCarrier,
  kBusy,
  kNoAnswer,
  kNoDialTone,
  kFcError,   // +FCERROR: another modulation was heard
  kTimeout,   // no result code in time
  kGone,      // the port failed or closed
};

const char* ModemReplyText(ModemReply reply);

class Class1Modem {
 public:
  // Opens the modem's device; an error names it (and says when another
  // program has it).
  Result Open(const std::string& device);
  const std::string& device() const { return device_; }

  // Sends "AT<command>" and waits up to timeout_ms for its result code;
  // the lines before it (answers, echo) go into *lines when given.
  ModemReply Command(std::string_view command, int timeout_ms, std::vector<std::string>* lines = nullptr);
  // Waits for the next result code without sending anything; a line cut
  // short by the time-out is finished by the next wait.
  ModemReply Await(int timeout_ms, std::vector<std::string>* lines = nullptr);

  // Data for the modem to send: DLE doubled, and DLE ETX after it when end.
  Result SendData(std::span<const uint8_t> data, bool end);
  // Writes bytes as they are (a command's text, a byte that stops a receive).
  Result SendRaw(std::string_view bytes);

  // The next byte from the modem: 0..255, -1 when none came in time, -2
  // when the port is gone.
  int ReadByte(int timeout_ms);

 private:
  Result PortError(const char* what) const;

  dos::SerialPort port_;
  std::string device_;
  std::vector<uint8_t> input_;
  size_t next_ = 0;
  std::string line_;  // a reply line not yet complete when a wait ran out
  bool after_cr_ = false;
};

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_CLASS1_MODEM_H_
