// The transit list operations.
//
// Lists are named relative to the gateway root ("TRANSITLIST\OUTLIST"). A
// pass rewrites OUTLIST through OpenList / OpenNewList / ReadList /
// WriteList / ReplaceList, and appends to INLIST through AppendList.
#ifndef FAXGATE_LIB_TRANSIT_LIST_H_
#define FAXGATE_LIB_TRANSIT_LIST_H_

#include <string_view>

#include "dos/stream.h"
#include "lib/list_format.h"

namespace faxgate {

inline constexpr const char kOutList[] = "TRANSITLIST\\OUTLIST";
inline constexpr const char kInList[] = "TRANSITLIST\\INLIST";

// Opens a list for reading, creating it with a header when missing;
// nullptr when its header cannot be read or it cannot be created.
[[nodiscard]] dos::StreamPtr OpenList(std::string_view name);

// Opens a list for appending, writing a header first when it is empty. What
// an earlier append left of an item (or of the header) that was cut short is
// cut off first, so that the new items are read in step.
[[nodiscard]] dos::StreamPtr AppendList(std::string_view name);

// Creates (or empties) the replacement list, name plus ".TMP", with a header.
[[nodiscard]] dos::StreamPtr OpenNewList(std::string_view name);

// Puts the replacement list in the place of the list: the ".TMP" file is
// flushed to disk and renamed over the list, so that either the old or the
// new list is always there. 0 on success; on failure the old list stays in
// place and the ".TMP" file remains.
[[nodiscard]] int ReplaceList(std::string_view name);

// Reads the next whole item; 0, or -1 at the end of the list or on error.
[[nodiscard]] int ReadList(dos::Stream& list, ListItem* item);

// Writes an item; 0, or -1 after showing the write-error message (always,
// not only under /d) and writing it to the trace log.
[[nodiscard]] int WriteList(dos::Stream& list, const ListItem& item);

// Closes a list stream; 0, or -1 when buffered items could not be written.
[[nodiscard]] int CloseList(dos::StreamPtr list);

// The item_number of the last item plus one; 1 for a list with no items or
// one that cannot be opened.
[[nodiscard]] int NextItemNumber(std::string_view name);

}  // namespace faxgate

#endif  // FAXGATE_LIB_TRANSIT_LIST_H_
