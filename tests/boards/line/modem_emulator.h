// A Class 1 fax modem on a pseudo-terminal for the modem line's tests:
// spandsp's T.31 modem emulator, run in a thread, whose telephone line
// leads to the simulated line's remote fax machines (spandsp on our line
// model), answering as BOARD.CFG's [line] rules say.
//
// The emulator runs by 20 ms audio blocks as fast as it goes, and waits for
// the driver only where the driver owes it something: the next command when
// it is idle in a call, the next frame once one is out, page data when its
// transmit buffer runs low. So a slow driver never looks like a slow modem.
#ifndef FAXGATE_TESTS_BOARDS_LINE_MODEM_EMULATOR_H_
#define FAXGATE_TESTS_BOARDS_LINE_MODEM_EMULATOR_H_

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "boards/line/board_settings.h"
#include "dos/serial_port.h"

namespace faxgate::testing {

class ModemEmulator {
 public:
  // Received pages go to folder/CALLn.TIF, n counting the calls from 1.
  ModemEmulator(boards::BoardSettings settings, std::string folder);
  ~ModemEmulator();
  ModemEmulator(const ModemEmulator&) = delete;
  ModemEmulator& operator=(const ModemEmulator&) = delete;

  // Makes the pseudo-terminal and starts the modem; false when it cannot.
  bool Start();
  // The device the driver opens.
  const std::string& device() const { return device_; }

  // The numbers dialled so far, as the modem got them.
  std::vector<std::string> Dialled();
  // The station id the remote of the last call heard from the caller.
  std::string CallerCsid();
  // Line time of the last call in seconds, as the emulator's audio ran.
  int CallSeconds();
  // The bit rate the pages of the last call came at, and the rows of them
  // that arrived damaged.
  int CallBitRate();
  int CallBadRows();

 private:
  struct Call;
  void Run();
  void Block();
  bool WaitingForDriver() const;
  static int AtTx(void* at, void* user, const uint8_t* buf, size_t len);
  static int Control(void* t31, void* user, int op, const char* num);
  void Dial(const char* number);
  void EndCall();

  boards::BoardSettings settings_;
  std::string folder_;
  dos::SerialPort master_;
  std::string device_;
  void* t31_ = nullptr;
  bool cts_ = true;
  bool sending_ = false;  // the modem filled the last block with a signal
  std::unique_ptr<Call> call_;
  std::mutex mutex_;
  std::vector<std::string> dialled_;
  std::string caller_csid_;
  int bit_rate_ = 0;
  int bad_rows_ = 0;
  long call_samples_ = 0;
  int calls_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_BOARDS_LINE_MODEM_EMULATOR_H_
