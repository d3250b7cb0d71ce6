#include "tests/boards/line/modem_emulator.h"

#define SPANDSP_EXPOSE_INTERNAL_STRUCTURES
#include <spandsp.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "boards/line/line_call.h"
#include "boards/line/line_model.h"
#include "boards/line/t30_session.h"

namespace faxgate::testing {

namespace {

constexpr int kBlock = 160;
constexpr int kWaitMs = 100;       // the longest the modem waits for the driver per block
constexpr int kLowTide = 1024;     // page bytes the modem wants in hand
constexpr int kForwardSeed = 1201;
constexpr int kBackSeed = 3407;

void Quiet(int, const char*) {}

t31_state_t* T31(void* p) { return static_cast<t31_state_t*>(p); }

}  // namespace

// A call in progress: the remote machine and the line to it.
struct ModemEmulator::Call {
  Call(const boards::RemoteMachine& remote, const boards::FaxTerminalSetup& setup)
      : machine(setup, false),
        to_remote({remote.attenuation_db, remote.noise_dbm0, kForwardSeed}),
        to_modem({remote.attenuation_db, remote.noise_dbm0, kBackSeed}) {}
  boards::FaxMachine machine;  // not started for a voice answer
  boards::LinePath to_remote;
  boards::LinePath to_modem;
  bool fax = true;  // false: the line stays silent, as a voice that never gives way
};

ModemEmulator::ModemEmulator(boards::BoardSettings settings, std::string folder)
    : settings_(std::move(settings)), folder_(std::move(folder)) {}

ModemEmulator::~ModemEmulator() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  call_.reset();
  if (t31_ != nullptr) t31_free(T31(t31_));
}

bool ModemEmulator::Start() {
  if (master_.OpenPseudoTerminal(&device_) != 0) return false;
  span_set_message_handler(Quiet);
  t31_ = t31_init(nullptr, reinterpret_cast<at_tx_handler_t*>(&ModemEmulator::AtTx), this,
                  reinterpret_cast<t31_modem_control_handler_t*>(&ModemEmulator::Control), this, nullptr, nullptr);
  if (t31_ == nullptr) return false;
  span_log_set_message_handler(t31_get_logging_state(T31(t31_)), Quiet);
  thread_ = std::thread([this] { Run(); });
  return true;
}

std::vector<std::string> ModemEmulator::Dialled() {
  std::lock_guard<std::mutex> lock(mutex_);
  return dialled_;
}

std::string ModemEmulator::CallerCsid() {
  std::lock_guard<std::mutex> lock(mutex_);
  return caller_csid_;
}

int ModemEmulator::CallSeconds() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(call_samples_ / boards::kLineSampleRate);
}

int ModemEmulator::CallBitRate() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bit_rate_;
}

int ModemEmulator::CallBadRows() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bad_rows_;
}

int ModemEmulator::AtTx(void*, void* user, const uint8_t* buf, size_t len) {
  auto* self = static_cast<ModemEmulator*>(user);
  if (self->master_.Write(buf, len) != 0) return -1;
  return 0;
}

int ModemEmulator::Control(void*, void* user, int op, const char* num) {
  auto* self = static_cast<ModemEmulator*>(user);
  switch (op) {
    case AT_MODEM_CONTROL_CALL: self->Dial(num); break;
    case AT_MODEM_CONTROL_HANGUP:
    case AT_MODEM_CONTROL_ONHOOK: self->EndCall(); break;
    case AT_MODEM_CONTROL_CTS: self->cts_ = num != nullptr; break;
    default: break;
  }
  return 0;
}

// The remote the number reaches answers as its rule says.
void ModemEmulator::Dial(const char* number) {
  const std::string digits = boards::DialDigits(number != nullptr ? number : "");
  const boards::RemoteMachine remote = boards::RemoteFor(settings_, digits);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dialled_.push_back(number != nullptr ? number : "");
    call_samples_ = 0;
    ++calls_;
  }
  switch (remote.answer) {
    case boards::AnswerKind::kBusy: t31_call_event(T31(t31_), AT_CALL_EVENT_BUSY); return;
    case boards::AnswerKind::kNoAnswer: t31_call_event(T31(t31_), AT_CALL_EVENT_NO_ANSWER); return;
    case boards::AnswerKind::kNoDialTone: t31_call_event(T31(t31_), AT_CALL_EVENT_NO_DIALTONE); return;
    case boards::AnswerKind::kFax:
    case boards::AnswerKind::kVoice: break;
  }
  boards::FaxTerminalSetup setup;
  setup.ident = boards::RemoteCsid(remote, digits);
  setup.receive_file = folder_ + "/CALL" + std::to_string(calls_) + ".TIF";
  setup.fastest_modem = remote.fastest_modem;
  setup.compressions = remote.compressions;
  setup.ecm = remote.ecm;
  setup.hang_up_after = remote.hang_up_after;
  call_ = std::make_unique<Call>(remote, setup);
  call_->fax = remote.answer == boards::AnswerKind::kFax && call_->machine.Start().ok();
  t31_call_event(T31(t31_), AT_CALL_EVENT_CONNECTED);
}

void ModemEmulator::EndCall() {
  if (call_ == nullptr) return;
  const boards::FaxTerminalEnd end = call_->machine.End();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    caller_csid_ = end.remote_ident;
    bit_rate_ = end.pages_received > 0 ? end.bit_rate : 0;
    bad_rows_ = end.bad_rows;
  }
  call_.reset();  // closes the remote's file
}

// True where a real modem would now be waiting for the driver: idle in a
// call with nothing to send (the next command is due), or sending a page
// with little of it in hand.
bool ModemEmulator::WaitingForDriver() const {
  const t31_state_t* t = T31(t31_);
  if (call_ == nullptr) return false;
  switch (t->at_state.at_rx_mode) {
    case AT_MODE_OFFHOOK_COMMAND:  // the last signal is out: the next command is due
      return !sending_ && !t->at_state.ok_is_pending;
    case AT_MODE_HDLC:  // the last frame is out and it was not the final one
      return t->hdlc_tx.len == 0 && !t->hdlc_tx.final && t->audio.modems.hdlc_tx.len == 0 &&
             !t->audio.modems.hdlc_tx.tx_end;
    case AT_MODE_STUFFED:
      return cts_ && t->tx.in_bytes - t->tx.out_bytes < kLowTide;
    default:
      return false;
  }
}

void ModemEmulator::Block() {
  std::array<int16_t, kBlock> out{};
  std::array<int16_t, kBlock> back{};
  const int n = t31_tx(T31(t31_), out.data(), kBlock);
  sending_ = n > 0;
  std::fill(out.begin() + std::max(n, 0), out.end(), int16_t{0});
  if (call_ != nullptr) {
    call_->to_remote.Carry(out);
    if (call_->fax) {
      call_->machine.Hear(out);
      call_->machine.Transmit(back);
      if (call_->machine.HangUpDue()) {
        // The remote hangs up; the modem hears a silent line from now on.
        call_->machine.Drop();
        call_->fax = false;
      }
    }
    call_->to_modem.Carry(back);
    std::lock_guard<std::mutex> lock(mutex_);
    call_samples_ += kBlock;
  }
  t31_rx(T31(t31_), back.data(), kBlock);
}

void ModemEmulator::Run() {
  std::array<uint8_t, 512> input;
  while (!stop_) {
    // What the driver sent; on hook with nothing to do, a short sleep.
    const bool waiting = WaitingForDriver();
    // On hook, or on a silent line until the driver's own time-outs end the
    // call, nothing needs to run fast.
    const int timeout = waiting ? kWaitMs : (call_ == nullptr ? 5 : call_->fax ? 0 : 1);
    const int n = cts_ ? master_.Read(input.data(), input.size(), timeout) : 0;
    if (n < 0) {
      // No driver has the device open; the modem idles on hook.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } else if (n > 0) {
      t31_at_rx(T31(t31_), reinterpret_cast<const char*>(input.data()), n);
      // A command may have started a signal: the next block tells.
      sending_ = true;
    }
    Block();
  }
}

}  // namespace faxgate::testing
