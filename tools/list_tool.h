// faxgate-list: prints the items of a transit list and appends outbound items.
#ifndef FAXGATE_TOOLS_LIST_TOOL_H_
#define FAXGATE_TOOLS_LIST_TOOL_H_

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "lib/list_format.h"

namespace faxgate::tools {

// "sent", "rejected", "pending", "submitted", or "unknown".
const char* StatusName(int status);

// A JSON string literal of an 8-bit text: bytes above 127 are Latin-1 and
// become \u00XX, so the output is plain ASCII.
std::string JsonString(std::string_view text);

// The lines of a notice text: a '|' starts a new line, as the mail side
// shows it, and so does a line end (an inbound item's notice may end in
// one, which starts no empty line).
std::vector<std::string> NoticeLines(std::string_view notice);

// The notice's lines joined with line ends, each after the first preceded
// by indent blanks.
std::string IndentedNotice(std::string_view notice, size_t indent);

// One item, readably: a title line, then one indented line per field; the
// notice's later lines stand under its first.
std::string FormatItemText(const ListItem& item);

// One item as a JSON object on one line, fields named as in the item.
std::string FormatItemJson(const ListItem& item);

// Prints every item of a list (a DOS path relative to the gateway root).
// The list must exist and have a header. 0, or -1 with *error set; a
// truncated last item is skipped, as the gateway's readers skip it, and
// reported in *warning.
[[nodiscard]] int PrintList(std::string_view list, bool json, std::FILE* out, std::string* error,
              std::string* warning);

// The due time: "now", "+MINUTES" from now, or seconds since 1970. 0, or -1
// when the text is none of these or out of range.
[[nodiscard]] int ParseDue(std::string_view text, std::time_t now, int32_t* due);

struct AddRequest {
  std::string service = "FAX";
  std::string fax_number;
  std::string recipient;
  std::string sender = "( )";
  std::string files;
  std::string options;
  int16_t attempts = 3;
  int32_t due_time = 0;
};

// Checks every value against the width of its field; 0, or -1 with *error.
[[nodiscard]] int CheckAddRequest(const AddRequest& request, std::string* error);

// True for a list the passes send from: one whose file name is OUTLIST.
[[nodiscard]] bool IsOutboundList(std::string_view list);

// What a pass would only reject later, refused now for an outbound list:
// an attachment that does not exist or cannot be read, a service that
// SETUP\SRV.WDP does not name as a FAX service, attempts below 1, a fax
// number without a digit. 0, or -1 with *error naming the field.
[[nodiscard]] int CheckOutboundRequest(const AddRequest& request, std::string* error);

// The new pending outbound item of a request (its number given).
ListItem MakeOutboundItem(const AddRequest& request, int16_t item_number, std::time_t now);

// A list read whole: its header and items (a site's lists are small).
struct WholeList {
  bool existed = false;  // false: a new list, its header made fresh
  ListHeader header{};
  std::vector<ListItem> items;
};

// Checks that a list can be edited: a missing list is fine (length 0); one
// that is a directory, shorter than its header or ends in a truncated item
// is not. 0, or -1 with *error.
[[nodiscard]] int CheckListFile(std::string_view list, int64_t* length, std::string* error);

// Reads a whole list (a missing one is empty). 0, or -1 with *error.
[[nodiscard]] int ReadWholeList(std::string_view list, WholeList* whole, std::string* error);

// Writes a whole list to the list name plus ".TMP", which then replaces
// the list, so the list is never left half-written. 0, or -1 with *error
// and the list unchanged.
[[nodiscard]] int WriteWholeList(std::string_view list, const WholeList& whole, std::string* error);

// Appends an outbound item to a list: the list and the new item are written
// to the list name plus ".TMP", which then replaces the list, so the list is
// never left half-written. A missing list is created with a header. The item
// number is the last item's plus one (1 in a list without items); it is
// returned in *number. 0, or -1 with *error set and the list unchanged.
[[nodiscard]] int AppendItem(std::string_view list, const AddRequest& request, std::time_t now, int* number,
               std::string* error);

// The queue view: a title line, then one line per item (number, state,
// attempts left, due time or "-" for none, recipient, fax number, the
// notice's first line); the notice's later lines follow the item's line,
// each on its own under the first.
std::string FormatStatusTitle();
std::string FormatStatusLine(const ListItem& item);

// The status code of a state name of --state ("pending" -> 2); -1 for none.
[[nodiscard]] int StatusOfName(std::string_view name);

// Remove the item whose item_number is number, or make it pending again,
// due at now, with attempts left. Refused (-1, *error) when no item or more
// than one has that number, or when the item is submitted to a board (its
// job is live there: removing or retrying it would send the fax twice or
// unreported). The list is replaced as a whole.
[[nodiscard]] int RemoveItem(std::string_view list, int number, std::string* error);
[[nodiscard]] int RetryItem(std::string_view list, int number, int16_t attempts, std::time_t now,
              std::string* error);

// The whole program; returns its exit status: 0 done, 1 failed, 2 bad usage.
int RunListTool(int argc, char** argv);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_LIST_TOOL_H_
