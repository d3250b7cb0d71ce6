// "cfax-board receive --csid TEXT FILE...": a fax comes in, as the board's
// resident receiver would take it between gateway runs. The host files
// (PCX, DCX, TIFF, PNG, PBM, PDF, PostScript, text; told by content) are
// the pages the calling machine sends, CSID TEXT its station id; the pages
// come in through the site's line and are stored as a new set
// \CFAX\<base>.001, .002, ..., and one receive record for it is appended to
// \CFAX\INCOMING.CFX and to \CFAX\INLOG.CFX. Run in the gateway root.
#ifndef FAXGATE_BOARDS_CFAX_RECEIVE_H_
#define FAXGATE_BOARDS_CFAX_RECEIVE_H_

#include <span>
#include <string>
#include <string_view>

namespace faxgate::boards::cfax {

inline constexpr int kReceiveOk = 0;
inline constexpr int kReceiveBadFile = 2;    // a host file that gives no pages
inline constexpr int kReceiveLine = 3;       // the line cannot take the call
inline constexpr int kReceiveNotStored = 5;  // the pages or the record could not be written
inline constexpr int kReceiveUsage = 8;

// The CSID as the board stores it in a receive record: at most 20
// characters of the readable text (printable ones, without trailing
// blanks), in reverse order, every character's bits reversed.
std::string StoredCsid(std::string_view readable);

int ReceiveMain(std::span<char* const> args);

}  // namespace faxgate::boards::cfax

#endif  // FAXGATE_BOARDS_CFAX_RECEIVE_H_
