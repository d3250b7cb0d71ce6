#include "boards/line/t30_session.h"

#include <algorithm>
#include <array>
#include <memory>

#include "boards/line/spandsp.h"

namespace faxgate::boards {

namespace {

constexpr int kBlock = 160;  // 20 ms of audio
constexpr size_t kMaxHeaderLength = 50;  // what spandsp puts in a page header
// After the far end hangs up the exchange drops the line: the board hears
// silence for this long and then knows the call is over (T.30 alone does
// not always notice).
constexpr long kLineDropSamples = 4L * kLineSampleRate;

// spandsp reports through its own log; a board keeps quiet.
void QuietMessage(int, const char*) {}
void QuietError(const char*) {}

}  // namespace

// One fax machine: spandsp's terminal and what its callbacks learn.
class Terminal {
 public:
  Terminal(const FaxTerminalSetup& setup, bool calling) : setup_(setup) {
    fax_ = fax_init(nullptr, calling ? 1 : 0);
  }
  ~Terminal() {
    if (fax_ != nullptr) fax_free(fax_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  Result Start() {
    if (fax_ == nullptr) return Result::Error(-1, "the fax engine cannot start");
    fax_set_transmit_on_idle(fax_, 0);
    t30_state_t* t = t30();
    span_log_set_message_handler(t30_get_logging_state(t), QuietMessage);
    span_log_set_message_handler(fax_get_logging_state(fax_), QuietMessage);
    // spandsp refuses an id or a header that is too long; a real machine
    // sends what fits.
    t30_set_tx_ident(t, setup_.ident.substr(0, kMaxCsidLength).c_str());
    if (!setup_.header.empty()) t30_set_tx_page_header_info(t, setup_.header.substr(0, kMaxHeaderLength).c_str());
    if (!setup_.send_file.empty()) t30_set_tx_file(t, setup_.send_file.c_str(), -1, -1);
    if (!setup_.receive_file.empty()) {
      // 0.0.6 decodes whatever coding the line carried and writes the file
      // in the coding asked for here.
      t30_set_rx_file(t, setup_.receive_file.c_str(), -1);
      t30_set_rx_encoding(t, T4_COMPRESSION_ITU_T6);
    }
    t30_set_supported_modems(t, SupportedModems(setup_.fastest_modem));
    t30_set_supported_compressions(t, SupportedCompressions(setup_.compressions));
    t30_set_ecm_capability(t, setup_.ecm ? 1 : 0);
    t30_set_phase_d_handler(t, &Terminal::PhaseD, this);
    t30_set_phase_e_handler(t, &Terminal::PhaseE, this);
    return Result::Ok();
  }

  // The next block this end puts on the line; silence when it has none.
  void Transmit(std::span<int16_t> block) {
    int n = fax_tx(fax_, block.data(), static_cast<int>(block.size()));
    sent_sound_ = n > 0;
    std::fill(block.begin() + std::max(n, 0), block.end(), int16_t{0});
  }
  void Hear(std::span<int16_t> block) { fax_rx(fax_, block.data(), static_cast<int>(block.size())); }

  // Ends the session at once, closing its files, as a dropped line does.
  void Drop() {
    if (!done_) t30_terminate(t30());
  }

  bool done() const { return done_; }
  bool sent_sound() const { return sent_sound_; }
  int pages_processed() const { return pages_; }
  int hang_up_after() const { return setup_.hang_up_after; }

  FaxTerminalEnd End() {
    FaxTerminalEnd end;
    t30_stats_t stats;
    t30_get_transfer_statistics(t30(), &stats);
    end.status = done_ ? status_ : T30_ERR_CALLDROPPED;
    const char* ident = t30_get_rx_ident(t30());
    end.remote_ident = ident != nullptr ? ident : "";
    end.pages_sent = stats.pages_tx;
    end.pages_received = stats.pages_rx;
    end.bit_rate = stats.bit_rate;
    end.ecm = stats.error_correcting_mode != 0;
    end.bad_rows = bad_rows_;
    return end;
  }

 private:
  t30_state_t* t30() { return fax_get_t30_state(fax_); }

  // After each page; a receiver notes the rows it could not decode.
  static int PhaseD(t30_state_t* t, void* user, int) {
    auto* self = static_cast<Terminal*>(user);
    self->pages_++;
    if (!self->setup_.receive_file.empty()) {
      t30_stats_t stats;
      t30_get_transfer_statistics(t, &stats);
      self->bad_rows_ += stats.bad_rows;
    }
    return T30_ERR_OK;
  }
  static void PhaseE(t30_state_t*, void* user, int status) {
    auto* self = static_cast<Terminal*>(user);
    self->done_ = true;
    self->status_ = status;
  }

  FaxTerminalSetup setup_;
  fax_state_t* fax_ = nullptr;
  bool done_ = false;
  int status_ = -1;
  int pages_ = 0;
  int bad_rows_ = 0;
  bool sent_sound_ = false;
};


// An answerer that has taken its last wanted page hangs up as soon as its
// answer to that page (MCF) has gone out.
class HangUp {
 public:
  explicit HangUp(const Terminal& t) : after_(t.hang_up_after()) {}
  bool Due(const Terminal& t) {
    if (after_ <= 0) return false;
    if (t.pages_processed() >= after_ && t.sent_sound()) answering_ = true;
    return answering_ && !t.sent_sound();
  }

 private:
  int after_;
  bool answering_ = false;
};


int SupportedModems(ModemKind fastest) {
  switch (fastest) {
    case ModemKind::kV17: return T30_SUPPORT_V27TER | T30_SUPPORT_V29 | T30_SUPPORT_V17;
    case ModemKind::kV29: return T30_SUPPORT_V27TER | T30_SUPPORT_V29;
    case ModemKind::kV27ter: return T30_SUPPORT_V27TER;
  }
  return T30_SUPPORT_V27TER;
}

int SupportedCompressions(unsigned compressions) {
  int set = T30_SUPPORT_T4_1D_COMPRESSION;
  if (compressions & kCompressT4TwoD) set |= T30_SUPPORT_T4_2D_COMPRESSION;
  if (compressions & kCompressT6) set |= T30_SUPPORT_T6_COMPRESSION;
  return set;
}

bool NoFaxAnswered(int status) { return status == T30_ERR_T0_EXPIRED || status == T30_ERR_T1_EXPIRED; }

CallOutcome SendingOutcome(const FaxTerminalEnd& sender, int total, bool cut) {
  if (!cut && sender.status == T30_ERR_OK && sender.pages_sent >= total) return CallOutcome::kDelivered;
  if (sender.pages_sent > 0) return CallOutcome::kHungUpPartway;
  if (NoFaxAnswered(sender.status)) return CallOutcome::kNotFaxMachine;
  return CallOutcome::kFailed;
}

FaxMachine::FaxMachine(const FaxTerminalSetup& setup, bool calling)
    : terminal_(std::make_unique<Terminal>(setup, calling)), hang_up_(std::make_unique<HangUp>(*terminal_)) {}
FaxMachine::~FaxMachine() = default;
Result FaxMachine::Start() { return terminal_->Start(); }
void FaxMachine::Transmit(std::span<int16_t> block) { terminal_->Transmit(block); }
void FaxMachine::Hear(std::span<int16_t> block) { terminal_->Hear(block); }
bool FaxMachine::done() const { return terminal_->done(); }
FaxTerminalEnd FaxMachine::End() { return terminal_->End(); }
bool FaxMachine::HangUpDue() { return hang_up_->Due(*terminal_); }
void FaxMachine::Drop() { terminal_->Drop(); }

Result RunT30Session(const T30SessionSetup& setup, T30SessionEnd* end) {
  *end = T30SessionEnd();
  span_set_message_handler(QuietMessage);
  span_set_error_handler(QuietError);
  Terminal caller(setup.caller, true);
  Terminal answerer(setup.answerer, false);
  Result r = caller.Start();
  if (r.ok()) r = answerer.Start();
  if (!r.ok()) return r;
  LinePath to_answerer(setup.to_answerer);
  LinePath to_caller(setup.to_caller);
  HangUp hang_up(answerer);
  std::array<int16_t, kBlock> forward{};
  std::array<int16_t, kBlock> back{};
  const long limit = static_cast<long>(setup.max_seconds) * kLineSampleRate;
  bool line_up = true;
  long dropped_at = 0;
  while (!(caller.done() && (answerer.done() || !line_up))) {
    if (end->samples >= limit) {
      end->cut = true;
      break;
    }
    if (!line_up && end->samples - dropped_at >= kLineDropSamples) break;
    caller.Transmit(forward);
    if (line_up) {
      answerer.Transmit(back);
    } else {
      back.fill(0);
    }
    // Nobody is left to hear the caller once the answerer has hung up.
    if (line_up) {
      to_answerer.Carry(forward);
      answerer.Hear(forward);
    }
    to_caller.Carry(back);
    caller.Hear(back);
    end->samples += kBlock;
    if (line_up && hang_up.Due(answerer)) {
      // From here the caller hears only the line, until the exchange drops
      // the call.
      line_up = false;
      dropped_at = end->samples;
      end->hung_up = true;
      answerer.Drop();
    }
  }
  caller.Drop();
  answerer.Drop();
  end->caller = caller.End();
  end->answerer = answerer.End();
  return Result::Ok();
}

}  // namespace faxgate::boards
