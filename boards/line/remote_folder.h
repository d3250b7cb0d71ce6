// What a simulated remote fax machine keeps: its folder
// REMOTE\<digits of the dial string>\ under the drive root, with
//   CALLS       its call count, one decimal line (so "busy for the first n
//               calls" holds across runs),
//   CALLnnnn.TIF the pages it received on call nnnn, one multi-page G4 fax
//               TIFF, left for a person to look at,
//   CALLS.LOG   one line a call: time, call number, CSID, pages, bit rate,
//               damaged rows and result.
// Every file is replaced or appended whole, under a lock on the folder.
#ifndef FAXGATE_BOARDS_LINE_REMOTE_FOLDER_H_
#define FAXGATE_BOARDS_LINE_REMOTE_FOLDER_H_

#include <span>
#include <string>

#include "boards/pages/fax_page.h"
#include "lib/result.h"

namespace faxgate::boards {

// One line of CALLS.LOG.
struct CallLogEntry {
  int call = 0;
  std::string csid;     // the caller's station id as the remote saw it
  int pages = 0;        // pages the remote received
  int bit_rate = 0;     // 0 when no page was sent
  int bad_rows = 0;     // rows that arrived damaged (only without ECM)
  std::string result;   // "delivered", "busy", ...
};

class RemoteFolder {
 public:
  // Makes (or finds) the folder of the remote with these digits.
  static Result Open(const std::string& drive_root, const std::string& digits, RemoteFolder* folder);

  // Counts one more call and gives its number (1 for the first call ever).
  Result CountCall(int* call);

  // Leaves the received pages of a call as CALLnnnn.TIF; no file for none.
  Result KeepPages(int call, std::span<const FaxPage> pages) const;

  Result Log(const CallLogEntry& entry) const;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Writes pages as one multi-page G4 fax TIFF, each page first cut or padded
// to 1728 pixels as a fax machine takes it.
Result WriteFaxPages(const std::string& host_path, std::span<const FaxPage> pages);

// The file name of a call's pages: "CALL0007.TIF".
std::string CallPagesName(int call);

}  // namespace faxgate::boards

#endif  // FAXGATE_BOARDS_LINE_REMOTE_FOLDER_H_
