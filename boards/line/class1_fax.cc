#include "boards/line/class1_fax.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>

#include "boards/line/spandsp.h"

namespace faxgate::boards {

namespace {

constexpr int kCommandMs = 5000;  // a command's result code
constexpr int kFrameMs = 10000;   // a V.21 frame sent (a long one takes 3 s)
constexpr int kDrainMs = 60000;   // the modem's buffer played out after DLE ETX
constexpr int kAbortMs = 1000;    // a receive stopped
constexpr int kPollMs = 20;       // T.30's timers run while we wait this long
constexpr int kListenAgainMs = 100;  // after a receive ended without a frame
constexpr int kChunk = 256;       // page bytes written at a time
constexpr uint8_t kCancel = 0x18; // any byte stops +FRH; CAN is the usual one
constexpr int kSamplesPerMs = 8;
constexpr size_t kMaxHeaderLength = 50;  // what spandsp puts in a page header

void QuietMessage(int, const char*) {}

// The +FTM code of a modulation; V.17 has a long and a short training.
int FtmCode(int type, int bit_rate, bool short_train) {
  if (type == T30_MODEM_V17) return bit_rate / 100 + (short_train ? 2 : 1);
  return bit_rate / 100;
}

class Class1Sender {
 public:
  explicit Class1Sender(Class1Modem* modem) : modem_(modem) {}
  ~Class1Sender() {
    if (t30_ != nullptr) t30_free(t30_);
  }
  Class1Sender(const Class1Sender&) = delete;
  Class1Sender& operator=(const Class1Sender&) = delete;

  Result Run(const FaxTerminalSetup& setup, int max_seconds, FaxTerminalEnd* end, int* seconds);

 private:
  // What T.30 wants a direction of the modem to do.
  struct Mode {
    int type = T30_MODEM_NONE;
    int bit_rate = 0;
    int short_train = 0;  // for a pause, its length in ms
    bool hdlc = false;
  };
  // Where a V.21 receive (+FRH=3) stands.
  enum class Rx { kIdle, kAwaitConnect, kFrame, kAwaitResult };

  static void SetRx(void* user, int type, int bit_rate, int short_train, int use_hdlc) {
    static_cast<Class1Sender*>(user)->rx_ = {type, bit_rate, short_train, use_hdlc != 0};
  }
  static void SetTx(void* user, int type, int bit_rate, int short_train, int use_hdlc) {
    auto* self = static_cast<Class1Sender*>(user);
    self->tx_ = {type, bit_rate, short_train, use_hdlc != 0};
    self->tx_pending_ = true;
  }
  static void SendHdlc(void* user, const uint8_t* msg, int len) {
    auto* self = static_cast<Class1Sender*>(user);
    if (len <= 0) {
      self->hdlc_close_ = true;
    } else {
      self->frames_.emplace_back(msg, msg + len);
    }
  }
  static void PhaseE(t30_state_t*, void* user, int status) {
    auto* self = static_cast<Class1Sender*>(user);
    self->done_ = true;
    self->status_ = status;
  }

  void Start(const FaxTerminalSetup& setup);
  void Tick();
  void Step();
  void SentStep() { t30_front_end_status(t30_, T30_FRONT_END_SEND_STEP_COMPLETE); }
  void Note(ModemReply reply) {
    if (reply == ModemReply::kGone) gone_ = true;
  }
  void Transmit();
  void SendFrames();
  void SendFast(const Mode& mode);
  void ReceiveStep();
  void ReadFrame();
  void StopReceive();
  void Accept(bool ok);

  Class1Modem* modem_;
  t30_state_t* t30_ = nullptr;
  Mode rx_;
  Mode tx_;
  bool tx_pending_ = false;
  std::deque<std::vector<uint8_t>> frames_;
  bool hdlc_close_ = false;
  bool sent_fast_ = false;  // a fast modem was the last to send: pause first
  Rx rx_state_ = Rx::kIdle;
  std::vector<uint8_t> frame_;
  bool dle_ = false;
  bool done_ = false;
  bool gone_ = false;
  int status_ = T30_ERR_CALLDROPPED;
  int64_t last_ms_ = 0;
  int64_t listen_again_ms_ = 0;
};

void Class1Sender::Start(const FaxTerminalSetup& setup) {
  t30_set_tx_ident(t30_, setup.ident.substr(0, kMaxCsidLength).c_str());
  if (!setup.header.empty()) t30_set_tx_page_header_info(t30_, setup.header.substr(0, kMaxHeaderLength).c_str());
  t30_set_tx_file(t30_, setup.send_file.c_str(), -1, -1);
  t30_set_supported_modems(t30_, SupportedModems(setup.fastest_modem));
  t30_set_supported_compressions(t30_, SupportedCompressions(setup.compressions & ~kCompressT6));  // T.6 needs ECM
  t30_set_ecm_capability(t30_, 0);
  t30_set_phase_e_handler(t30_, &Class1Sender::PhaseE, this);
  span_log_set_message_handler(t30_get_logging_state(t30_), QuietMessage);
}

// T.30's timers follow the clock.
void Class1Sender::Tick() {
  const int64_t now = dos::SteadyMilliseconds();
  if (now <= last_ms_) return;
  const int64_t samples = (now - last_ms_) * kSamplesPerMs;
  last_ms_ = now;
  t30_timer_update(t30_, static_cast<int>(std::min<int64_t>(samples, 1 << 30)));
}

Result Class1Sender::Run(const FaxTerminalSetup& setup, int max_seconds, FaxTerminalEnd* end, int* seconds) {
  *end = FaxTerminalEnd();
  t30_ = t30_init(nullptr, 1, &Class1Sender::SetRx, this, &Class1Sender::SetTx, this, &Class1Sender::SendHdlc, this);
  if (t30_ == nullptr) return Result::Error(-1, "the fax engine cannot start");
  Start(setup);
  // The dial command's CONNECT has started the first receive (+FRH=3).
  rx_state_ = Rx::kFrame;
  const int64_t start = dos::SteadyMilliseconds();
  last_ms_ = start;
  while (!done_ && tx_.type != T30_MODEM_DONE) {
    if (gone_ || dos::SteadyMilliseconds() - start > int64_t{max_seconds} * 1000) {
      t30_terminate(t30_);
      break;
    }
    Tick();
    Step();
  }
  // Back in command mode, so the hang-up that follows is heard.
  if (!gone_) StopReceive();
  t30_stats_t stats;
  t30_get_transfer_statistics(t30_, &stats);
  end->status = done_ ? status_ : T30_ERR_CALLDROPPED;
  const char* ident = t30_get_rx_ident(t30_);
  end->remote_ident = ident != nullptr ? ident : "";
  end->pages_sent = stats.pages_tx;
  end->bit_rate = stats.bit_rate;
  end->ecm = false;
  *seconds = static_cast<int>((dos::SteadyMilliseconds() - start + 999) / 1000);
  return Result::Ok();
}

// One step of the call: a transmission T.30 asked for, or a little of a
// receive, or a short wait.
void Class1Sender::Step() {
  if (tx_pending_ && (tx_.type != T30_MODEM_V21 || !frames_.empty())) {
    Transmit();
  } else if (rx_.type == T30_MODEM_V21 && rx_.hdlc) {
    ReceiveStep();
  } else {
    StopReceive();
    if (modem_->ReadByte(kPollMs) == -2) gone_ = true;
  }
}

void Class1Sender::Transmit() {
  const Mode mode = tx_;
  tx_pending_ = false;
  switch (mode.type) {
    case T30_MODEM_NONE:
    case T30_MODEM_DONE:
    case T30_MODEM_CNG:  // the modem sends CNG while it dials
      return;
    default:
      break;
  }
  StopReceive();
  switch (mode.type) {
    case T30_MODEM_CED:  // and CED when it answers
      SentStep();
      return;
    case T30_MODEM_PAUSE:
      if (mode.short_train > 0) Note(modem_->Command("+FTS=" + std::to_string((mode.short_train + 9) / 10), kCommandMs));
      SentStep();
      return;
    case T30_MODEM_V21:
      SendFrames();
      return;
    default:
      SendFast(mode);
      return;
  }
}

// The frames T.30 queues, each answered by CONNECT (more may follow) or,
// after the final one, OK.
void Class1Sender::SendFrames() {
  if (sent_fast_) Note(modem_->Command("+FTS=8", kCommandMs));
  sent_fast_ = false;
  ModemReply reply = modem_->Command("+FTH=3", kCommandMs);
  Note(reply);
  bool on_air = reply == ModemReply::kConnect;
  // Without a carrier the frames are dropped as a bad line drops them, and
  // T.30's own time-outs and retries take over.
  while (!gone_) {
    if (!frames_.empty()) {
      const std::vector<uint8_t> frame = std::move(frames_.front());
      frames_.pop_front();
      if (on_air) {
        const bool final = frame.size() > 1 && (frame[1] & 0x10) != 0;
        if (!modem_->SendData(frame, true).ok()) {
          gone_ = true;
          return;
        }
        reply = modem_->Await(kFrameMs);
        Note(reply);
        on_air = !final && reply == ModemReply::kConnect;
      }
      SentStep();
    } else if (hdlc_close_) {
      hdlc_close_ = false;
      SentStep();
      return;
    } else {
      return;
    }
  }
}

// TCF or a page at the modulation T.30 trains at, after the pause T.30
// wants between a frame and a fast carrier.
void Class1Sender::SendFast(const Mode& mode) {
  Note(modem_->Command("+FTS=8", kCommandMs));
  ModemReply reply = modem_->Command("+FTM=" + std::to_string(FtmCode(mode.type, mode.bit_rate, mode.short_train != 0)),
                                     kCommandMs);
  Note(reply);
  if (reply == ModemReply::kConnect) {
    std::array<uint8_t, kChunk> chunk;
    for (;;) {
      const int n = t30_non_ecm_get_chunk(t30_, chunk.data(), kChunk);
      const bool last = n < kChunk;
      if (!modem_->SendData(std::span<const uint8_t>(chunk.data(), static_cast<size_t>(std::max(n, 0))), last).ok()) {
        gone_ = true;
        return;
      }
      if (last) break;
    }
    Note(modem_->Await(kDrainMs));
  }
  sent_fast_ = true;
  SentStep();
}

void Class1Sender::ReceiveStep() {
  switch (rx_state_) {
    case Rx::kIdle:
      // A modem that refused the last receive is not asked again at once.
      if (dos::SteadyMilliseconds() < listen_again_ms_) {
        if (modem_->ReadByte(kPollMs) == -2) gone_ = true;
        return;
      }
      if (!modem_->SendRaw("AT+FRH=3\r").ok()) gone_ = true;
      rx_state_ = Rx::kAwaitConnect;
      return;
    case Rx::kAwaitConnect: {
      const ModemReply reply = modem_->Await(kPollMs);
      Note(reply);
      if (reply == ModemReply::kTimeout) return;
      // Anything but CONNECT (NO CARRIER, +FCERROR) ends this receive;
      // T.30 decides whether to listen again.
      rx_state_ = reply == ModemReply::kConnect ? Rx::kFrame : Rx::kIdle;
      if (reply != ModemReply::kConnect) listen_again_ms_ = dos::SteadyMilliseconds() + kListenAgainMs;
      frame_.clear();
      dle_ = false;
      return;
    }
    case Rx::kFrame:
      ReadFrame();
      return;
    case Rx::kAwaitResult: {
      const ModemReply reply = modem_->Await(kPollMs);
      Note(reply);
      if (reply == ModemReply::kTimeout) return;
      rx_state_ = Rx::kIdle;
      if (reply == ModemReply::kOk || reply == ModemReply::kError) Accept(reply == ModemReply::kOk);
      return;
    }
  }
}

// The bytes of a frame up to DLE ETX; its result code (OK, or ERROR for a
// bad check sum) follows.
void Class1Sender::ReadFrame() {
  for (int i = 0; i < 512; ++i) {
    const int c = modem_->ReadByte(i == 0 ? kPollMs : 0);
    if (c == -2) gone_ = true;
    if (c < 0) return;
    if (dle_) {
      dle_ = false;
      if (c == kEtx) {
        rx_state_ = Rx::kAwaitResult;
        return;
      }
      if (c != kDle) continue;  // another DLE code: nothing for a frame
    } else if (c == kDle) {
      dle_ = true;
      continue;
    }
    if (frame_.size() < 512) frame_.push_back(static_cast<uint8_t>(c));
  }
}

// The modem hands the frame with its two check-sum bytes; T.30 wants it
// without.
void Class1Sender::Accept(bool ok) {
  const int len = static_cast<int>(frame_.size()) - 2;
  if (len > 0) t30_hdlc_accept(t30_, frame_.data(), len, ok ? 1 : 0);
  frame_.clear();
}

void Class1Sender::StopReceive() {
  if (rx_state_ == Rx::kIdle) return;
  rx_state_ = Rx::kIdle;
  if (!modem_->SendRaw(std::string(1, static_cast<char>(kCancel))).ok()) {
    gone_ = true;
    return;
  }
  ModemReply reply;
  do {
    reply = modem_->Await(kAbortMs);
  } while (reply == ModemReply::kConnect);
  Note(reply);
}

}  // namespace

bool FastestModemOf(const std::vector<std::string>& ftm_answer, ModemKind* fastest) {
  bool v27 = false, v29 = false, v17 = false;
  for (const std::string& line : ftm_answer) {
    const char* p = line.c_str();
    while (*p != '\0') {
      char* end = nullptr;
      const long code = std::strtol(p, &end, 10);
      if (end == p) {
        ++p;
        continue;
      }
      v27 = v27 || code == 48;
      v29 = v29 || code == 96;
      v17 = v17 || code == 145;
      p = end;
    }
  }
  if (v17 && v29 && v27) *fastest = ModemKind::kV17;
  else if (v29 && v27) *fastest = ModemKind::kV29;
  else if (v27) *fastest = ModemKind::kV27ter;
  else return false;
  return true;
}

Result SendByClass1(Class1Modem* modem, const FaxTerminalSetup& setup, int max_seconds, FaxTerminalEnd* end,
                    int* seconds) {
  Class1Sender sender(modem);
  return sender.Run(setup, max_seconds, end, seconds);
}

}  // namespace faxgate::boards
