// A serial port (a fax modem's) and pseudo-terminals, raw bytes with
// time-outs.
#ifndef FAXGATE_DOS_SERIAL_PORT_H_
#define FAXGATE_DOS_SERIAL_PORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace dos {

class SerialPort {
 public:
  SerialPort() = default;
  ~SerialPort() { Close(); }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens a terminal device for this process alone, raw, 8 bits, no
  // parity, hardware flow control, at 115200 bit/s. 0; or -1 with the last
  // error recorded (ErrorKind::kWouldBlock when another program has it).
  int Open(const std::string& device);
  // Makes a pseudo-terminal: this end is the master, *slave_name the device
  // a program opens as its modem. 0, or -1 with the last error recorded.
  int OpenPseudoTerminal(std::string* slave_name);
  void Close();
  bool is_open() const { return fd_ >= 0; }

  // Writes every byte, waiting while the other end holds the flow. 0, or -1.
  int Write(const void* data, size_t size);
  // Reads what arrives within timeout_ms (at most size bytes): the count,
  // 0 when nothing came in time, -1 on an error or when the other end has
  // gone.
  int Read(uint8_t* data, size_t size, int timeout_ms);

 private:
  int fd_ = -1;
};

// Milliseconds of a steady clock, for time-outs.
int64_t SteadyMilliseconds();

}  // namespace dos

#endif  // FAXGATE_DOS_SERIAL_PORT_H_
