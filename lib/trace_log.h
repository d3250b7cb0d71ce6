// The trace log LOG\TRACE.LOG: one human-readable entry per event, appended
// by every program of the gateway (mail side and fax side) in turn.
#ifndef FAXGATE_LIB_TRACE_LOG_H_
#define FAXGATE_LIB_TRACE_LOG_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/list_format.h"

namespace faxgate {

inline constexpr const char kTraceLogFile[] = "LOG\\TRACE.LOG";

// Entry kinds.
inline constexpr int16_t kTraceNotice = 0;
inline constexpr int16_t kTraceOrdinary = 1;
// Directions.
inline constexpr int16_t kTraceToRecipient = 0;
inline constexpr int16_t kTraceFromSender = 1;
// Sources: the program tag printed ("hdrsift", "mailhub", "xrecv", "xsend",
// "mailward"); the gateway passes are mailhub.
inline constexpr int16_t kTraceSourceMailhub = 1;

// Widths of the entry's texts; longer texts are cut when written.
inline constexpr size_t kTraceAddressMax = 64;
inline constexpr size_t kTraceServiceMax = 8;
inline constexpr size_t kTraceTextMax = 499;

struct TraceEntry {
  int16_t kind = kTraceOrdinary;
  int16_t direction = kTraceToRecipient;
  int16_t source = kTraceSourceMailhub;
  int16_t to_admin = 0;  // direction 0: the recipient is the administrator
  std::string address;   // at most kTraceAddressMax characters
  std::string service;   // at most kTraceServiceMax characters, printed in capitals
  std::string text;      // at most kTraceTextMax characters, normally ending in '\n'
};

// Appends the entry with the current local time to LOG\TRACE.LOG (text mode).
// The entry's texts are cut to their widths (a text that ends in a line
// break keeps it) and its service is turned into capitals in place. 0, or -1 when the log cannot be opened (said under /d)
// or written ("ERROR: LOG WRITE" on the console).
int writelog(TraceEntry* entry);

// Logs an item's notice as coming from its sender: the item's sender (cut to
// kTraceAddressMax), service and notice text with a line break, every '|' in
// it made a line break.
int LogItemNotice(const ListItem& item);

// Logs a note to the administrator (the administrator's name as address, or
// empty when none is set up) about a service; the text gets a line break
// when it lacks one.
int LogToAdmin(std::string_view service, std::string_view text);

}  // namespace faxgate

#endif  // FAXGATE_LIB_TRACE_LOG_H_
