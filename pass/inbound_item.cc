/*
 * Turns a received fax into an INLIST item and its trace entry. A caller opens the list with
 * OpenInlistForRouting, builds the item with MakeInboundItem and appends it with AnnounceInbound;
 * after a crash, InlistHolds tells whether that append already took place. KeepBadRecord puts a
 * damaged receive record aside instead.
 */
#include "pass/inbound_item.h"

#include "dos/fileops.h"
#include "lib/strutil.h"
#include "lib/trace_log.h"
#include "lib/transit_list.h"
#include "pass/admin_notes.h"

namespace faxgate::pass {

namespace {

constexpr const char kNone[] = "( )";

}  // namespace

RouteFlags RouteOf(std::string_view setting) {
  if (MatchPrefix(setting, "Both")) return {true, true};
  if (MatchPrefix(setting, "Printer")) return {false, true};
  return {true, false};
}

dos::StreamPtr OpenInlistForRouting() {
  // Opening for reading first tests the list as it stands; the reader is closed again before the
  // same file is opened for appending.
  dos::StreamPtr check = OpenList(kInList);
  if (!check) return nullptr;
  check.reset();
  return AppendList(kInList);
}

ListItem MakeInboundItem(const InboundFields& fields) {
  ListItem item;
  item.set_item_number(fields.number);
  item.set_attempts_left(1);
  item.set_text(kServiceField, kFaxService);
  item.set_text(kFileListField, fields.files);
  item.set_text(kFaxNumberField, kNone);
  item.set_text(kSenderField, kNone);
  item.set_text(kRecipientField, fields.recipient);
  item.set_text(kNoticeTextField, fields.notice);
  item.set_status(kStatusPending);
  return item;
}

Result AnnounceInbound(dos::Stream& inlist, const ListItem& item) {
  if (WriteList(inlist, item) != 0 || inlist.Flush() != 0) return Result::Error(-1, kInList);
  return Result::Ok();
}

bool InlistHolds(const ListItem& item) {
  dos::StreamPtr list = OpenList(kInList);
  if (!list) return false;
  ListItem held;
  while (ReadList(*list, &held) == 0) {
    // The whole record is compared, so the caller must rebuild the item with the very same number,
    // files, recipient and notice.
    if (held.bytes == item.bytes) return true;
  }
  return false;
}

std::string KeepBadRecord(std::string_view dir, std::string_view bytes) {
  const std::string prefix = dir.empty() ? std::string() : std::string(dir) + "\\";
  // With all 999 names taken the loop ends and the second message is given, the same as after a
  // failed write.
  for (int n = 1; n <= 999; ++n) {
    const std::string name = FormatText("%sBADREC.%03d", prefix.c_str(), n);
    if (dos::PathExists(name)) continue;
    dos::StreamPtr out = dos::Stream::Open(name, "wb");
    bool kept = out && out->Write(bytes) == bytes.size() && out->Sync() == 0;
    // A close that fails also counts as not kept, even after a good Sync.
    if (out && out->Close() != 0) kept = false;
    if (!kept) break;
    TellAdministrator(FormatText("Damaged receive record kept as %s, its pages left in place", name.c_str()));
    return name;
  }
  TellAdministrator("Damaged receive record could not be kept: its fax is in the board's folder");
  return std::string();
}

void LogInbound(std::string_view address, bool to_admin, std::string_view text) {
  TraceEntry entry;
  entry.kind = kTraceOrdinary;
  entry.direction = kTraceToRecipient;
  entry.source = kTraceSourceMailhub;
  entry.to_admin = to_admin ? 1 : 0;
  entry.address = std::string(address);
  entry.service = kFaxService;
  entry.text = std::string(text);
  writelog(&entry);
}

}  // namespace faxgate::pass
