// One fax call between two spandsp fax terminals in this process, joined by
// 8 kHz audio blocks through a LinePath each way and run as fast as the
// processor allows: the caller dials and sends CNG, the answerer answers
// with CED, and T.30 does the rest (DIS/DCS, training and fall-back, page
// coding, ECM where both offer it, the post-page exchange).
#ifndef FAXGATE_BOARDS_LINE_T30_SESSION_H_
#define FAXGATE_BOARDS_LINE_T30_SESSION_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "boards/line/board_settings.h"
#include "boards/line/fax_line.h"
#include "boards/line/line_model.h"
#include "lib/result.h"

namespace faxgate::boards {

struct FaxTerminalSetup {
  std::string ident;      // its station id (TSI or CSI)
  std::string send_file;  // the TIFF it sends, or empty
  std::string receive_file;  // where it keeps received pages (G4), or empty
  std::string header;     // page header it puts on what it sends
  ModemKind fastest_modem = ModemKind::kV17;
  unsigned compressions = kCompressAll;
  bool ecm = true;
  int hang_up_after = 0;  // answerer: drops the line after confirming this page; 0 never
};

struct T30SessionSetup {
  FaxTerminalSetup caller;
  FaxTerminalSetup answerer;
  LineImpairments to_answerer;
  LineImpairments to_caller;
  int max_seconds = 3600;  // line time after which the call is cut
};

// What one end saw.
struct FaxTerminalEnd {
  int status = -1;            // spandsp's T.30 completion code; 0 ok
  std::string remote_ident;   // the other end's station id
  int pages_sent = 0;         // pages the other end confirmed
  int pages_received = 0;
  int bit_rate = 0;
  bool ecm = false;
  int bad_rows = 0;           // rows of received pages that arrived damaged
};

struct T30SessionEnd {
  FaxTerminalEnd caller;
  FaxTerminalEnd answerer;
  long samples = 0;     // line time, in samples
  bool hung_up = false; // an end dropped the line
  bool cut = false;     // max_seconds ran out
};

Result RunT30Session(const T30SessionSetup& setup, T30SessionEnd* end);

// spandsp's T30_SUPPORT_ bits for a fax machine whose fastest modem is
// fastest (it offers the slower ones too), and for the compressions it can
// take (T.4 1-D always, as T.30 wants).
int SupportedModems(ModemKind fastest);
int SupportedCompressions(unsigned compressions);

// True for the completion codes of a call that no fax machine took up.
bool NoFaxAnswered(int status);

// How a call ended for the end that sent total pages; cut when its time ran
// out.
CallOutcome SendingOutcome(const FaxTerminalEnd& sender, int total, bool cut);

class Terminal;
class HangUp;

// One of the session's fax machines on its own, for audio that does not come
// from another one here (the remote behind an emulated modem).
class FaxMachine {
 public:
  FaxMachine(const FaxTerminalSetup& setup, bool calling);
  ~FaxMachine();
  FaxMachine(const FaxMachine&) = delete;
  FaxMachine& operator=(const FaxMachine&) = delete;

  Result Start();
  // The next block it puts on the line; silence when it has none.
  void Transmit(std::span<int16_t> block);
  void Hear(std::span<int16_t> block);
  bool done() const;
  FaxTerminalEnd End();
  // True once an answerer set to hang up after a page should drop the line
  // (its answer to that page has gone out); Drop ends its session.
  bool HangUpDue();
  void Drop();

 private:
  std::unique_ptr<Terminal> terminal_;
  std::unique_ptr<HangUp> hang_up_;
};

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_T30_SESSION_H_
