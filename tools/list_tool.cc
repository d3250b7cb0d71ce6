/*
 * Prints and edits a gateway's fax lists from the command line. RunListTool picks the command,
 * which checks its words first, then calls InitPlatform and, if it edits, takes the site lock
 * before it reads the list. Print streams item by item through PrintList, while status and the
 * edits load a WholeList with ReadWholeList. An edit changes that copy in memory and
 * WriteWholeList puts it in place of the old file through a temporary one. Helpers leave their
 * message in *error, and the commands turn it into stderr text and an exit status.
 */
#include "tools/list_tool.h"

#include <climits>
#include <cstring>
#include <vector>

#include "dos/clock.h"
#include "dos/endian.h"
#include "dos/fileops.h"
#include "dos/platform.h"
#include "dos/stream.h"
#include "dos/syserror.h"
#include "lib/front_door.h"
#include "lib/setup_format.h"
#include "lib/setup_store.h"
#include "lib/site_lock.h"
#include "lib/strutil.h"
#include "lib/transit_list.h"

namespace faxgate::tools {

namespace {

constexpr const char kProgram[] = "faxgate-list";

// Width of the labels of the readable form; the notice's later lines line up.
constexpr int kLabelWidth = 18;

std::string FormatTime(int32_t t) {
  // Zero stands for no time, so it is not shown as a date in 1970.
  if (t == 0) return "0";
  dos::LocalTime lt = dos::ToLocalTime(static_cast<std::time_t>(t));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d (%ld)", lt.year, lt.month, lt.day,
                lt.hour, lt.minute, lt.second, static_cast<long>(t));
  return buf;
}

// An empty value leaves the label alone on its line, without trailing blanks. Otherwise two blanks
// and a label padded to 16 put the value at column 18, the same indent FormatItemText gives the
// later lines of a notice.
void Line(std::string* out, const char* label, std::string_view value) {
  char head[32];
  if (value.empty()) {
    std::snprintf(head, sizeof head, "  %s\n", label);
    *out += head;
    return;
  }
  std::snprintf(head, sizeof head, "  %-*s", kLabelWidth - 2, label);
  *out += head;
  *out += value;
  *out += '\n';
}

// Accepts an optional sign followed by digits up to the end of the text, so "5s" and " 5" fail.
// *value is written only on success, and callers may rely on their default staying put.
bool ParseInteger(std::string_view s, long long min, long long max, long long* value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Nothing at all, or a sign alone, is no number.
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Stopping above 2^40 keeps v * 10 far from overflow however many digits follow. The callers'
    // ranges all end within 32 bits, so no valid value is lost.
    if (v > (1LL << 40)) return false;
  }
  if (negative) v = -v;
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

std::string ListError(std::string_view list, std::string_view what) {
  return std::string(list) + ": " + std::string(what);
}

// Creates the directory a new list goes into (TRANSITLIST\) when missing.
int MakeListDirectory(std::string_view list, std::string* error) {
  size_t slash = list.find_last_of("\\/");
  // No directory to make for a bare name, for a name in the root, or for one in a drive's root
  // such as C:\OUTLIST. The test for slash == 0 must come before list[slash - 1] is read.
  if (slash == std::string_view::npos || slash == 0 || list[slash - 1] == ':') return 0;
  std::string dir(list.substr(0, slash));
  if (dos::IsDirectory(dir)) return 0;
  if (dos::MakeDirectory(dir) != 0) {
    *error = ListError(dir, "cannot create the directory: " + dos::LastErrorText());
    return -1;
  }
  return 0;
}

}  // namespace

// These words are also what --state accepts, through StatusOfName, and what JSON gives as
// status_name, so changing one changes all three. A status outside the four still gets a word, so
// print can show such an item.
const char* StatusName(int status) {
  switch (status) {
    case kStatusSent: return "sent";
    case kStatusRejected: return "rejected";
    case kStatusPending: return "pending";
    case kStatusSubmitted: return "submitted";
    default: return "unknown";
  }
}

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  // Taken as unsigned, a high byte stays between 0x80 and 0xFF; as a negative char it would fall
  // below 0x20 and be printed with too many hex digits.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", c);
          out += hex;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += '"';
  return out;
}

// Splits at a bar, a line feed, a carriage return or the pair of both. A bar promises another line
// but a line end does not: "a|" gives "a" and an empty line, while "a\n" gives just "a". An empty
// notice has no lines.
std::vector<std::string> NoticeLines(std::string_view notice) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // a line is begun, even an empty one
  for (size_t i = 0; i < notice.size(); ++i) {
    const char c = notice[i];
    if (c == '|' || c == '\n' || c == '\r') {
      // Skips the line feed of a pair, which would otherwise add an empty line.
      if (c == '\r' && i + 1 < notice.size() && notice[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      // A moved-from string has no defined content, so it is emptied before it is used again.
      line.clear();
      // After a bar a line follows; a line end may be the notice's last.
      open = c == '|';
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

// The first line gets no indent because the caller has already written the text before it. There
// is no newline at the end either; the caller adds its own.
std::string IndentedNotice(std::string_view notice, size_t indent) {
  const std::vector<std::string> lines = NoticeLines(notice);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      out += '\n';
      out.append(indent, ' ');
    }
    out += lines[i];
  }
  return out;
}

std::string FormatItemText(const ListItem& item) {
  std::string out = "item " + std::to_string(item.item_number()) + ": " +
                    StatusName(item.status()) + " (" + std::to_string(item.status()) + ")\n";
  Line(&out, "attempts left", std::to_string(item.attempts_left()));
  Line(&out, "event", std::to_string(item.event_number()));
  Line(&out, "service", item.service());
  Line(&out, "fax number", item.fax_number());
  Line(&out, "recipient", item.recipient());
  Line(&out, "sender", item.sender());
  Line(&out, "files", item.file_list());
  Line(&out, "options", item.fax_options());
  Line(&out, "created", FormatTime(item.created_time()));
  Line(&out, "due", FormatTime(item.due_time()));
  Line(&out, "notice", IndentedNotice(item.notice_text(), kLabelWidth));
  // Fields of the mail side, shown only when it filled them in.
  std::string ref = item.text(kMessageRefField);
  std::string aux1 = item.text(kAuxAddress1Field);
  std::string aux2 = item.text(kAuxAddress2Field);
  if (!ref.empty()) Line(&out, "message ref", ref);
  if (!aux1.empty()) Line(&out, "aux address 1", aux1);
  if (!aux2.empty()) Line(&out, "aux address 2", aux2);
  // Zero is treated like an empty field here and the line is left out; the JSON form shows it.
  if (item.connect_seconds() != 0)
    Line(&out, "connect seconds", std::to_string(item.connect_seconds()));
  if (item.page_count() != 0) Line(&out, "pages", std::to_string(item.page_count()));
  return out;
}

// Unlike the readable form this writes every field, empty or zero ones too, so a reader can count
// on each key. Times are plain seconds and the object stays on one line.
std::string FormatItemJson(const ListItem& item) {
  std::string out = "{";
  bool first = true;
  // Names are written without escaping, so they must be plain words; the json argument must
  // already be valid JSON, which for texts means JsonString.
  auto field = [&](const char* name, const std::string& json) {
    if (!first) out += ", ";
    first = false;
    out += '"';
    out += name;
    out += "\": ";
    out += json;
  };
  field("item_number", std::to_string(item.item_number()));
  field("status", std::to_string(item.status()));
  field("status_name", JsonString(StatusName(item.status())));
  field("attempts_left", std::to_string(item.attempts_left()));
  field("event_number", std::to_string(item.event_number()));
  field("service", JsonString(item.service()));
  field("fax_number", JsonString(item.fax_number()));
  field("recipient", JsonString(item.recipient()));
  field("sender", JsonString(item.sender()));
  field("file_list", JsonString(item.file_list()));
  field("fax_options", JsonString(item.fax_options()));
  field("notice_text", JsonString(item.notice_text()));
  field("message_ref", JsonString(item.text(kMessageRefField)));
  field("aux_address1", JsonString(item.text(kAuxAddress1Field)));
  field("aux_address2", JsonString(item.text(kAuxAddress2Field)));
  field("connect_seconds", std::to_string(item.connect_seconds()));
  field("page_count", std::to_string(item.page_count()));
  field("created_time", std::to_string(item.created_time()));
  field("due_time", std::to_string(item.due_time()));
  out += "}";
  return out;
}

// Gives 0 or -1 with *error. A truncated last item is no failure: the whole items are printed and
// *warning tells of the rest. Output under 64 KB is first written after the list has been read
// through, so a read error then leaves nothing on out.
int PrintList(std::string_view list, bool json, std::FILE* out, std::string* error,
              std::string* warning) {
  // Cleared before the first return, since Print looks at it even after a failure.
  warning->clear();
  if (!dos::PathExists(list)) {
    *error = ListError(list, "no such list");
    return -1;
  }
  if (dos::IsDirectory(list)) {
    *error = ListError(list, "is a directory, not a list");
    return -1;
  }
  dos::StreamPtr in = dos::Stream::Open(list, "rb");
  if (!in) {
    *error = ListError(list, "cannot open: " + dos::LastErrorText());
    return -1;
  }
  int64_t length = in->Length();
  if (length < 0) {
    *error = ListError(list, "cannot read: " + dos::LastErrorText());
    return -1;
  }
  // An empty file is a list without header and items.
  if (length > 0) {
    ListHeader header;
    // Reading the header also moves the stream to the first item, where ReadList has to start.
    if (in->Read(header.data(), header.size()) != header.size()) {
      *error = ListError(list, "bad header: the file is shorter than a list header (" +
                                   std::to_string(length) + " bytes)");
      return -1;
    }
  }

  std::string text = json ? "[" : "";
  long count = 0;
  bool output_ok = true;
  ListItem item;
  // ReadList ends the loop both at the end of the list and on a read error; in->error() tells them
  // apart afterwards.
  while (ReadList(*in, &item) == 0) {
    if (json) {
      text += count == 0 ? "\n  " : ",\n  ";
      text += FormatItemJson(item);
    } else {
      if (count > 0) text += '\n';
      text += FormatItemText(item);
    }
    ++count;
    // Large lists go out in pieces.
    if (text.size() >= 64 * 1024) {
      // After one failed write no more is written, but the loop reads on and the failure is
      // reported at the end.
      output_ok = output_ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
      text.clear();
    }
  }
  if (in->error()) {
    *error = ListError(list, "cannot read: " + dos::LastErrorText());
    return -1;
  }
  // The bytes left over after the header and all whole items. An empty file has no header to
  // subtract and so no rest.
  int64_t rest = length > 0 ? (length - static_cast<int64_t>(kListHeaderSize)) %
                                  static_cast<int64_t>(kListItemSize)
                            : 0;
  if (rest != 0) {
    *warning = ListError(
        list, "the last " + std::to_string(rest) + " bytes are a truncated item and were skipped");
  }
  if (json) {
    // With no items the closing bracket follows the opening one directly and gives "[]".
    text += count == 0 ? "]\n" : "\n]\n";
  } else {
    if (count > 0) text += '\n';
    text += std::to_string(count) + (count == 1 ? " item\n" : " items\n");
  }
  output_ok = output_ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // A full disk may show up only when the buffer is flushed, so a good fwrite is not enough.
  if (!output_ok || std::fflush(out) != 0) {
    *error = std::string("cannot write the output: ") + dos::LastErrorText();
    return -1;
  }
  return 0;
}

// Reads "now", "+MINUTES" or seconds since 1970. With now at 1000, "+90" gives 1000 + 90 * 60 =
// 6400, while a plain "90" means second 90 of 1970. *due is written only on success.
int ParseDue(std::string_view text, std::time_t now, int32_t* due) {
  long long value;
  if (text == "now") {
    value = now;
  } else if (!text.empty() && text[0] == '+') {
    long long minutes;
    // ParseInteger takes a sign itself, so "++5" and "+-5" have to be refused here. The limit of
    // INT32_MAX / 60 keeps minutes * 60 within 32 bits.
    if (text.size() < 2 || text[1] == '+' || text[1] == '-' ||
        !ParseInteger(text.substr(1), 0, INT32_MAX / 60, &minutes))
      return -1;
    value = static_cast<long long>(now) + minutes * 60;
  } else {
    if (text.empty() || text[0] == '-' || !ParseInteger(text, 0, INT32_MAX, &value)) return -1;
  }
  // The sum with now can still pass the 32-bit field even when both parts fit.
  if (value < 0 || value > INT32_MAX) return -1;
  *due = static_cast<int32_t>(value);
  return 0;
}

// Refuses a text that is too long instead of letting it be cut: a field of width 20 takes 19
// characters. The first offender in table order is the one reported. MakeOutboundItem does not
// check lengths, so this has to run before it.
int CheckAddRequest(const AddRequest& request, std::string* error) {
  struct Value {
    const char* option;
    const std::string* text;
    TextField field;
  };
  const Value values[] = {
      {"--service", &request.service, kServiceField},
      {"--fax-number", &request.fax_number, kFaxNumberField},
      {"--recipient", &request.recipient, kRecipientField},
      {"--sender", &request.sender, kSenderField},
      {"--files", &request.files, kFileListField},
      {"--options", &request.options, kFaxOptionsField},
  };
  for (const Value& v : values) {
    if (v.text->size() > v.field.width - 1) {
      *error = std::string(v.option) + " value is " + std::to_string(v.text->size()) +
               " characters long; the field holds at most " + std::to_string(v.field.width - 1);
      return -1;
    }
  }
  return 0;
}

// Looks only at the last part of the path and ignores case: TRANSITLIST\OUTLIST and C:outlist both
// count, OUTLIST.BAK does not. Add uses the answer to decide whether the stricter checks apply.
bool IsOutboundList(std::string_view list) {
  size_t name = list.find_last_of("\\/:");
  return EqualsIgnoreCase(list.substr(name == std::string_view::npos ? 0 : name + 1), "OUTLIST");
}

namespace {

// An attachment the pass can open; empty when it can, else why not.
std::string AttachmentProblem(const std::string& file) {
  // Asked before opening, so a directory gets its own message.
  if (dos::IsDirectory(file)) return file + " is a directory, not a file";
  // Opened only to see whether it can be; the stream is dropped again on return.
  dos::StreamPtr in = dos::Stream::Open(file, "rb");
  if (in) return "";
  if (dos::LastErrorKind() == dos::ErrorKind::kNotFound) return file + " does not exist";
  return file + " cannot be read: " + dos::LastErrorText();
}

// Whether SRV.WDP names the service as one of its FAX services (the names
// a pass sends for, compared as the pass compares them).
bool IsFaxService(std::string_view service, std::string* error) {
  std::vector<std::string> names;
  (void)ListServices(&names, kClassFax);
  // The result of ListServices is dropped above, so this is where a damaged setup shows. Without
  // it, damage could be reported as an unknown service.
  if (Result fault = SetupFault(); !fault) {
    *error = "--service: SETUP\\SRV.WDP is damaged (" + fault.what() + ")";
    return false;
  }
  // Only the first 8 characters count, so FAXSERVICE1 is looked up as FAXSERVI.
  const std::string_view significant = service.substr(0, 8);
  for (const std::string& name : names)
    if (EqualsIgnoreCase(name, significant)) return true;
  *error = "--service: " + std::string(service) + " is not a FAX service of SETUP\\SRV.WDP" +
           (names.empty() ? " (it names none; faxgate-setup writes it)" : "");
  return false;
}

}  // namespace

// Checks whether a pass could send the request at all and stops at the first problem. The checks
// on the request itself come before those that open files and read the setup. AppendItem does not
// call this; Add does, and only for OUTLIST.
int CheckOutboundRequest(const AddRequest& request, std::string* error) {
  if (request.attempts < 1) {
    *error = "--attempts: " + std::to_string(request.attempts) +
             " is below 1, so the fax would never be sent";
    return -1;
  }
  // Other characters are allowed as long as one digit is among them.
  if (request.fax_number.find_first_of("0123456789") == std::string::npos) {
    *error = "--fax-number: \"" + request.fax_number + "\" has no digit to dial";
    return -1;
  }
  for (const std::string& file : SplitFileList(request.files)) {
    if (std::string problem = AttachmentProblem(file); !problem.empty()) {
      *error = "--files: " + problem;
      return -1;
    }
  }
  if (!IsFaxService(request.service, error)) return -1;
  return 0;
}

// Builds a pending item from a request whose text lengths CheckAddRequest has passed. The created
// time is now, but the due time comes from the request and may lie later or earlier.
ListItem MakeOutboundItem(const AddRequest& request, int16_t item_number, std::time_t now) {
  ListItem item;
  item.set_item_number(item_number);
  item.set_attempts_left(request.attempts);
  item.set_text(kServiceField, request.service);
  item.set_text(kFileListField, request.files);
  item.set_text(kSenderField, request.sender);
  item.set_text(kFaxNumberField, request.fax_number);
  item.set_text(kRecipientField, request.recipient);
  item.set_text(kFaxOptionsField, request.options);
  item.set_status(kStatusPending);
  item.set_created_time(static_cast<int32_t>(now));
  item.set_due_time(request.due_time);
  return item;
}

// Decides whether a list may be loaded whole. A missing file passes with length 0 just like an
// empty one, so a caller that cares has to ask for its existence itself. Print does not come
// through here and is more lenient about a truncated end.
int CheckListFile(std::string_view list, int64_t* length, std::string* error) {
  *length = 0;
  if (!dos::PathExists(list)) return 0;
  if (dos::IsDirectory(list)) {
    *error = ListError(list, "is a directory, not a list");
    return -1;
  }
  *length = dos::FileLength(list);
  if (*length < 0) {
    *error = ListError(list, "cannot read: " + dos::LastErrorText());
    return -1;
  }
  if (*length > 0 && *length < static_cast<int64_t>(kListHeaderSize)) {
    *error = ListError(list, "bad header: the file is shorter than a list header (" +
                                 std::to_string(*length) + " bytes)");
    return -1;
  }
  // An item behind a truncated one could never be read again.
  if (*length > 0 && (*length - static_cast<int64_t>(kListHeaderSize)) %
                             static_cast<int64_t>(kListItemSize) !=
                         0) {
    *error = ListError(list, "ends in a truncated item; not changed");
    return -1;
  }
  return 0;
}

// Loads the header and all items into *whole. A missing or empty list gives a fresh header and no
// items, and existed tells the two apart. The header of a filled list is kept as read, so an edit
// writes it back unchanged.
int ReadWholeList(std::string_view list, WholeList* whole, std::string* error) {
  *whole = WholeList();
  whole->header = MakeListHeader();
  int64_t length = 0;
  if (CheckListFile(list, &length, error) != 0) return -1;
  whole->existed = dos::PathExists(list);
  if (length == 0) return 0;
  dos::StreamPtr in = dos::Stream::Open(list, "rb");
  if (!in) {
    *error = ListError(list, "cannot open: " + dos::LastErrorText());
    return -1;
  }
  if (in->Read(whole->header.data(), whole->header.size()) != whole->header.size()) {
    *error = ListError(list, "cannot read the header: " + dos::LastErrorText());
    return -1;
  }
  // CheckListFile has made sure that this divides evenly, so the number of items is known before
  // reading. Fewer items than that mean a failed read, and saving such a part would lose the rest.
  const int64_t expected = (length - static_cast<int64_t>(kListHeaderSize)) /
                           static_cast<int64_t>(kListItemSize);
  ListItem item;
  while (ReadList(*in, &item) == 0) whole->items.push_back(item);
  // Items are counted from 1 in the message: after 4 good ones, item 5 is the one that failed.
  if (static_cast<int64_t>(whole->items.size()) != expected) {
    *error = ListError(list, "cannot read item " + std::to_string(whole->items.size() + 1) + ": " +
                                 dos::LastErrorText());
    return -1;
  }
  return 0;
}

// Writes everything to LIST.TMP and then puts that in place of the list, so a failed write leaves
// the old list as it was. The temporary name is fixed, so callers must keep other writers away;
// Add and Change hold the site lock for this.
int WriteWholeList(std::string_view list, const WholeList& whole, std::string* error) {
  if (!whole.existed && MakeListDirectory(list, error) != 0) return -1;
  const std::string temp = std::string(list) + ".TMP";
  dos::StreamPtr out = dos::Stream::Open(temp, "wb");
  if (!out) {
    *error = ListError(temp, "cannot create: " + dos::LastErrorText());
    return -1;
  }
  bool written = out->Write(whole.header.data(), whole.header.size()) == whole.header.size();
  // Stops at the first item that cannot be written.
  for (size_t i = 0; written && i < whole.items.size(); ++i) {
    const ListItem& item = whole.items[i];
    written = out->Write(item.bytes.data(), item.bytes.size()) == item.bytes.size();
  }
  // Close is checked as well, because buffered data may fail only there. After a failed write it
  // is not called, and the reset below lets the stream go.
  if (!written || out->Close() != 0) {
    *error = ListError(temp, "cannot write: " + dos::LastErrorText());
    // The file is let go before it is deleted, and the error text was taken first because these
    // calls may change the last error.
    out.reset();
    dos::DeleteFile(temp);
    return -1;
  }
  // The temporary file must be closed and released before it takes the list's name.
  out.reset();
  if (dos::ReplaceFile(temp, list) != 0) {
    // Kept before the delete, which could replace the error of the failed replace.
    std::string why = dos::LastErrorText();
    dos::DeleteFile(temp);
    *error = ListError(list, "cannot replace: " + why);
    return -1;
  }
  return 0;
}

namespace {

// The text, then blanks up to width (a longer text is kept whole).
void AppendPadded(std::string* line, const std::string& text, size_t width) {
  *line += text;
  if (text.size() < width) line->append(width - text.size(), ' ');
}

}  // namespace

// The widths must match those in FormatStatusLine, and kNoticeColumn there adds up the same
// numbers; change all three together.
std::string FormatStatusTitle() {
  char line[160];
  std::snprintf(line, sizeof line, "%4s  %-9s  %5s  %-16s  %-20s  %-20s  %s", "ITEM", "STATE",
                "TRIES", "DUE", "RECIPIENT", "FAX NUMBER", "NOTICE");
  return line;
}

// One item as a table row. A long recipient or fax number is not cut but pushes the rest of its
// row to the right. Blanks at the end are removed, so an item without a notice ends with its last
// filled column.
std::string FormatStatusLine(const ListItem& item) {
  const std::time_t due = item.due_time();
  const dos::LocalTime lt = dos::ToLocalTime(due);
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", lt.year, lt.month, lt.day, lt.hour,
                lt.minute);
  char head[96];
  // Only numbers, a status word and a date go into this fixed buffer; recipient and fax number can
  // be longer and are added to the string instead.
  std::snprintf(head, sizeof head, "%4d  %-9s  %5d  %-16s  ", item.item_number(),
                StatusName(item.status()), item.attempts_left(), due == 0 ? "-" : when);
  std::string line = head;
  AppendPadded(&line, item.recipient(), 20);
  line += "  ";
  AppendPadded(&line, item.fax_number(), 20);
  line += "  ";
  // The notice's later lines stand under its first; its column is fixed
  // even when a long recipient pushed the first line further right.
  constexpr size_t kNoticeColumn = 4 + 2 + 9 + 2 + 5 + 2 + 16 + 2 + 20 + 2 + 20 + 2;
  // The column comes to 86, which is where the NOTICE heading starts.
  line += IndentedNotice(item.notice_text(), kNoticeColumn);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The reverse of StatusName for the four known states, exact in spelling and case. Other words
// give -1, "unknown" included.
int StatusOfName(std::string_view name) {
  for (int status : {kStatusSent, kStatusRejected, kStatusPending, kStatusSubmitted})
    if (name == StatusName(status)) return status;
  return -1;
}

namespace {

// The one item of a list whose number is `number`; nullptr with *error when
// there is none or more than one, or when it is with a board.
ListItem* ItemToChange(std::string_view list, WholeList* whole, int number, std::string* error) {
  ListItem* found = nullptr;
  int count = 0;
  // Runs through the whole list even after a match, because a second item with the same number
  // must stop the change.
  for (ListItem& item : whole->items) {
    if (item.item_number() != number) continue;
    found = &item;
    ++count;
  }
  if (count != 1) {
    *error = ListError(list, count == 0 ? "no item " + std::to_string(number)
                                        : std::to_string(count) + " items have the number " +
                                              std::to_string(number) + "; none was changed");
    return nullptr;
  }
  if (found->status() == kStatusSubmitted) {
    *error = ListError(list, "item " + std::to_string(number) +
                                 " is submitted to the board, its job still live there; it can "
                                 "be changed once a pass has taken the board's answer");
    return nullptr;
  }
  // Points into whole->items, so it is good only until that vector grows or shrinks.
  return found;
}

// Reads a list that must exist whole and finds the item to change in it.
ListItem* ReadItemToChange(std::string_view list, WholeList* whole, int number, std::string* error) {
  if (ReadWholeList(list, whole, error) != 0) return nullptr;
  // ReadWholeList accepts a missing list as an empty one. Without this test the message would be
  // about a missing item.
  if (!whole->existed) {
    *error = ListError(list, "no such list");
    return nullptr;
  }
  return ItemToChange(list, whole, number, error);
}

}  // namespace

// Takes one item out and rewrites the list. The others keep their numbers, so a gap may remain.
int RemoveItem(std::string_view list, int number, std::string* error) {
  WholeList whole;
  ListItem* item = ReadItemToChange(list, &whole, number, error);
  if (!item) return -1;
  // The distance from the first element turns the pointer into an index for erase: the third item
  // gives 2.
  whole.items.erase(whole.items.begin() + (item - whole.items.data()));
  return WriteWholeList(list, whole, error);
}

// Resets status, attempts and due time; the texts, the created time and the number stay. A count
// of attempts below 1 is not refused here but in Change.
int RetryItem(std::string_view list, int number, int16_t attempts, std::time_t now,
              std::string* error) {
  WholeList whole;
  ListItem* item = ReadItemToChange(list, &whole, number, error);
  if (!item) return -1;
  item->set_status(kStatusPending);
  item->set_attempts_left(attempts);
  item->set_due_time(static_cast<int32_t>(now));
  return WriteWholeList(list, whole, error);
}

// Adds one item at the end and creates the list if it is missing. The length check is repeated
// here, so callers other than Add are covered too. *number is set only after the list has been
// replaced, so it names an item that is really there.
int AppendItem(std::string_view list, const AddRequest& request, std::time_t now, int* number,
               std::string* error) {
  if (CheckAddRequest(request, error) != 0) return -1;
  WholeList whole;
  if (ReadWholeList(list, &whole, error) != 0) return -1;
  // Counts on from the last item, not from the highest number: after items 3, 9, 7 the new one
  // gets 8. An empty list starts at 1.
  const int next = whole.items.empty() ? 1 : whole.items.back().item_number() + 1;
  whole.items.push_back(MakeOutboundItem(request, static_cast<int16_t>(next), now));
  if (WriteWholeList(list, whole, error) != 0) return -1;
  *number = static_cast<int16_t>(next);
  return 0;
}

// The command line.

namespace {

// Printed for a help request and after each usage error, so a new option or exit status has to be
// described here as well.
constexpr const char kUsage[] =
    "usage: faxgate-list print [--json] [LIST]\n"
    "       faxgate-list add [LIST] --fax-number NUMBER --files FILE[,FILE...]\n"
    "                    [--service NAME] [--recipient NAME] [--sender ADDRESS]\n"
    "                    [--options LETTERS] [--attempts N] [--due now|+MINUTES|EPOCH]\n"
    "       faxgate-list status [LIST] [--state pending|submitted|sent|rejected]\n"
    "       faxgate-list remove N [LIST]\n"
    "       faxgate-list retry N [LIST] [--attempts K]\n"
    "\n"
    "Run in the gateway root. LIST is a DOS path relative to it, by default\n"
    "TRANSITLIST\\OUTLIST (TRANSITLIST\\INLIST is the other list).\n"
    "'print' shows every item readably, or as a JSON array with --json; a\n"
    "notice's \"|\" starts a new line, in OUTLIST and INLIST alike.\n"
    "'add' appends a pending outbound item; defaults: --service FAX,\n"
    "--sender \"( )\", --attempts 3, --due now. Values longer than their field\n"
    "are refused and the list is left as it was. To OUTLIST it adds only what\n"
    "a pass can send: every --files entry (DOS paths) must be there to read,\n"
    "--service a FAX service of SETUP\\SRV.WDP, --attempts at least 1 and\n"
    "--fax-number with a digit.\n"
    "'status' shows one line per item: number, state, attempts left, due\n"
    "time (- for none), recipient, fax number and the notice's first line,\n"
    "its later lines below it under the first (--state shows only the items\n"
    "in that state). 'remove' takes the item numbered N out of\n"
    "the list; 'retry' makes it pending again, due now, with K attempts (1).\n"
    "Both refuse when no item or more than one has that number, and while the\n"
    "item is submitted to the board. Every change replaces the list as a\n"
    "whole. An edit (add, remove, retry) holds the site lock\n"
    "KVS\\FAXGATE.LCK for its run, as the passes do.\n"
    "  --help, -h, /?  this text\n"
    "\n"
    "Exit status: 0 done; 1 failed (the message says why) or no drive set;\n"
    "2 bad usage; 75 the site is in use by another program.\n";

// Returns the status 2 so that a command can end with return Usage(...) in one step; Fail does the
// same with 1, but without the usage text.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, problem.c_str(), kUsage);
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

// The LIST of a command: TRANSITLIST\OUTLIST unless a word names another.
struct ListWord {
  std::string list = kOutList;
  bool given = false;

  // A word that is no option the command knows: 0 when it is the LIST, or
  // the status of the usage error (an unknown option, a second LIST).
  int Take(std::string_view word) {
    // Tested first, so a mistyped option is reported as one and not taken for a list name.
    if (!word.empty() && word[0] == '-') return Usage("unknown option " + std::string(word));
    if (given) return Usage("more than one LIST given");
    list = word;
    given = true;
    return 0;
  }
};

// Reads without the site lock. Words may come in any order, and bad usage is reported before the
// platform is set up.
int Print(const std::vector<std::string_view>& args) {
  bool json = false;
  ListWord list_arg;
  for (std::string_view a : args) {
    if (a == "--json") {
      json = true;
    } else if (int bad = list_arg.Take(a)) {
      return bad;
    }
  }
  if (dos::InitPlatform(kProgram) != 0) return 1;
  std::string error, warning;
  int rc = PrintList(list_arg.list, json, stdout, &error, &warning);
  // Goes to stderr, so JSON on stdout stays valid, and comes before the result because a truncated
  // list is still a success.
  if (!warning.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, warning.c_str());
  return rc == 0 ? 0 : Fail(error);
}

// Parses all options before it touches the site, then takes the lock, checks the request and
// appends it. Options may be written as --name value or --name=value, and when one is repeated the
// last value counts.
int Add(const std::vector<std::string_view>& args) {
  AddRequest request;
  ListWord list_arg;
  std::string due = "now";
  std::string attempts;
  bool have_fax_number = false, have_files = false;
  struct Option {
    const char* name;
    std::string* value;
    // Null for an option that may be left out; the two required ones record here that they were
    // seen.
    bool* given;
  };
  const Option options[] = {
      {"--service", &request.service, nullptr},
      {"--fax-number", &request.fax_number, &have_fax_number},
      {"--recipient", &request.recipient, nullptr},
      {"--sender", &request.sender, nullptr},
      {"--files", &request.files, &have_files},
      {"--options", &request.options, nullptr},
      {"--attempts", &attempts, nullptr},
      {"--due", &due, nullptr},
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a.empty() || a[0] != '-') {
      if (int bad = list_arg.Take(a)) return bad;
      continue;
    }
    std::string_view name = a, value;
    bool inline_value = false;
    // Splits at the first equals sign only, so a value may contain more: --files=A=B gives "A=B".
    if (size_t eq = a.find('='); eq != std::string_view::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inline_value = true;
    }
    const Option* option = nullptr;
    for (const Option& o : options)
      if (name == o.name) option = &o;
    if (!option) return Usage("unknown option " + std::string(name));
    if (!inline_value) {
      if (i + 1 == args.size()) return Usage(std::string(name) + " needs a value");
      // Takes the next word whatever it looks like, so "--attempts -1" reads -1 as the value and
      // not as an option.
      value = args[++i];
    }
    *option->value = value;
    if (option->given) *option->given = true;
  }
  // An option given with an empty value is treated as missing.
  if (!have_fax_number || request.fax_number.empty()) return Usage("--fax-number is required");
  if (!have_files || request.files.empty()) return Usage("--files is required");
  // Without a value the default of AddRequest stays.
  if (!attempts.empty()) {
    long long n;
    // Checks only that the number fits its 16-bit field. A count below 1 passes here and is
    // refused later, and then only for OUTLIST.
    if (!ParseInteger(attempts, INT16_MIN, INT16_MAX, &n))
      return Usage("--attempts needs a number, not " + attempts);
    request.attempts = static_cast<int16_t>(n);
  }
  // Read once, so the created time and a due time of +MINUTES count from the same moment.
  std::time_t now = dos::Now();
  if (ParseDue(due, now, &request.due_time) != 0)
    return Usage("--due needs now, +MINUTES or seconds since 1970, not " + due);

  if (dos::InitPlatform(kProgram) != 0) return 1;
  // Lives until the function returns, so the checks, the choice of the number and the write all
  // happen under one lock.
  SiteLock lock;
  if (Result locked = lock.Take(kProgram); !locked) return locked.ExitStatus();
  const std::string& list = list_arg.list;
  std::string error;
  // Runs before the outbound checks, so a value that is too long is reported without looking at
  // files or the setup.
  if (CheckAddRequest(request, &error) != 0) return Fail(error);
  // Other lists take a request that no pass could send; only its lengths are checked.
  if (IsOutboundList(list) && CheckOutboundRequest(request, &error) != 0) return Fail(error);
  int number = 0;
  if (AppendItem(list, request, now, &number, &error) != 0) return Fail(error);
  std::printf("added item %d to %s\n", number, list.c_str());
  return 0;
}

// The item number of remove and retry; false when the text is none.
bool ParseItemNumber(std::string_view text, int* number) {
  long long n;
  if (!ParseInteger(text, INT16_MIN, INT16_MAX, &n)) return false;
  *number = static_cast<int>(n);
  return true;
}

// Only reads, and takes no lock. It loads the list whole, so a truncated last item is an error
// here, while print shows the rest with a warning.
int Status(const std::vector<std::string_view>& args) {
  ListWord list_arg;
  // Must differ from the -1 that StatusOfName gives for a wrong word.
  int state = -2;  // every state
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--state") {
      if (i + 1 == args.size()) return Usage("--state needs a value");
      state = StatusOfName(args[++i]);
      if (state < 0)
        return Usage("--state needs pending, submitted, sent or rejected, not " +
                     std::string(args[i]));
    } else if (int bad = list_arg.Take(a)) {
      return bad;
    }
  }
  if (dos::InitPlatform(kProgram) != 0) return 1;
  const std::string& list = list_arg.list;
  std::string error;
  WholeList whole;
  if (ReadWholeList(list, &whole, &error) != 0) return Fail(error);
  if (!whole.existed) return Fail(ListError(list, "no such list"));
  // The title is printed even when no item is in the wanted state.
  std::string text = FormatStatusTitle() + "\n";
  for (const ListItem& item : whole.items)
    if (state == -2 || item.status() == state) text += FormatStatusLine(item) + "\n";
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return Fail("cannot write the output: " + dos::LastErrorText());
  return 0;
}

// remove N [LIST] and retry N [LIST] [--attempts K].
int Change(bool retry, const std::vector<std::string_view>& args) {
  const char* command = retry ? "retry" : "remove";
  ListWord list_arg;
  int number = 0;
  bool have_number = false;
  // Doubles as the default for retry; remove never uses it.
  long long attempts = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // With remove this test fails, and --attempts ends in ListWord as an unknown option.
    if (retry && a == "--attempts") {
      if (i + 1 == args.size()) return Usage("--attempts needs a value");
      if (!ParseInteger(args[++i], 1, INT16_MAX, &attempts))
        return Usage("--attempts needs a number from 1 to 32767, not " + std::string(args[i]));
    } else if (!have_number && !a.starts_with('-')) {
      // The first word without a dash must be the number and the next one is the LIST, so "remove
      // OUTLIST 5" is refused.
      if (!ParseItemNumber(a, &number))
        return Usage(std::string(command) + " needs an item number, not " + std::string(a));
      have_number = true;
    } else if (int bad = list_arg.Take(a)) {
      return bad;
    }
  }
  if (!have_number) return Usage(std::string(command) + " needs an item number");
  if (dos::InitPlatform(kProgram) != 0) return 1;
  // Covers the reading as well as the writing, so no other lock holder can change the list in
  // between.
  SiteLock lock;
  if (Result locked = lock.Take(kProgram); !locked) return locked.ExitStatus();
  const std::string& list = list_arg.list;
  std::string error;
  // The cast loses nothing, as attempts was limited to 1 through 32767 above.
  int rc = retry ? RetryItem(list, number, static_cast<int16_t>(attempts), dos::Now(), &error)
                 : RemoveItem(list, number, &error);
  if (rc != 0) return Fail(error);
  if (retry) {
    std::printf("item %d of %s is pending, due now, %lld attempt%s left\n", number, list.c_str(),
                attempts, attempts == 1 ? "" : "s");
  } else {
    std::printf("removed item %d from %s\n", number, list.c_str());
  }
  return 0;
}

}  // namespace

// Expects the program's name in argv[0], so argc must be at least 1. The words are views into argv
// and are not copied.
int RunListTool(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  // Looks at the command line before the command is chosen, so a request for help comes before any
  // check of the command.
  if (ShowHelpIfAsked(argc, argv, kUsage)) return 0;
  if (args.empty()) return Usage("no command given");
  std::string_view command = args.front();
  // Removes the command itself, so that each command sees only its own words.
  args.erase(args.begin());
  if (command == "print") return Print(args);
  if (command == "add") return Add(args);
  if (command == "status") return Status(args);
  if (command == "remove") return Change(false, args);
  if (command == "retry") return Change(true, args);
  return Usage("unknown command " + std::string(command));
}

}  // namespace faxgate::tools
