// Transit list reader: OUTLIST of any content. The items read are the
// file's whole items after a sound header, in order; rewriting them gives
// a list that reads back the same; an INLIST of the same content takes an
// appended item so that it is read back as the list's last item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/list_format.h"
#include "lib/transit_list.h"
#include "tests/fuzz/fuzz_site.h"

using namespace faxgate;

namespace {

std::vector<ListItem> ReadAll(const char* name, bool* opened) {
  std::vector<ListItem> items;
  dos::StreamPtr list = OpenList(name);
  *opened = list != nullptr;
  if (!list) return items;
  ListItem item;
  while (ReadList(*list, &item) == 0) {
    items.push_back(item);
    if (items.size() > 100000) abort();
  }
  (void)CloseList(std::move(list));
  return items;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterFuzzSite();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  fuzz::FreshFolder("KVS/TRANSITLIST");
  fuzz::FreshFolder("KVS/LOG");
  fuzz::WriteSiteFile("KVS/TRANSITLIST/OUTLIST", file);
  fuzz::WriteSiteFile("KVS/TRANSITLIST/INLIST", file);

  const int next = NextItemNumber(kOutList);
  if (next < -32767 || next > 32768) abort();
  bool opened = false;
  const std::vector<ListItem> items = ReadAll(kOutList, &opened);
  if (opened && size >= kListHeaderSize) {
    // Every whole item after the header, as it stands in the file.
    if (items.size() != (size - kListHeaderSize) / kListItemSize) abort();
    for (size_t k = 0; k < items.size(); ++k) {
      if (std::memcmp(items[k].bytes.data(), data + kListHeaderSize + k * kListItemSize, kListItemSize) != 0)
        abort();
    }
  } else if (!items.empty()) {
    abort();
  }
  // Every text field decodes within its width (a full field has no NUL).
  for (const ListItem& item : items) {
    for (TextField f : {kServiceField, kFileListField, kSenderField, kFaxNumberField, kRecipientField,
                        kNoticeTextField, kFaxOptionsField}) {
      if (item.text(f).size() > f.width) abort();
    }
  }

  if (opened) {
    // The rewrite: the same items back, the list whole.
    dos::StreamPtr out = OpenNewList(kOutList);
    if (!out) abort();
    for (const ListItem& item : items)
      if (WriteList(*out, item) != 0) abort();
    if (CloseList(std::move(out)) != 0 || ReplaceList(kOutList) != 0) abort();
    bool again = false;
    const std::vector<ListItem> back = ReadAll(kOutList, &again);
    if (!again || back.size() != items.size()) abort();
    for (size_t k = 0; k < items.size(); ++k)
      if (back[k].bytes != items[k].bytes) abort();
  }

  // An append to a list of this content: the new item is read back last.
  dos::StreamPtr in = AppendList(kInList);
  if (in) {
    ListItem item;
    item.set_item_number(77);
    item.set_text(kServiceField, "FAX");
    item.set_text(kNoticeTextField, "appended");
    const int wrote = WriteList(*in, item);
    const int closed = CloseList(std::move(in));
    if (wrote == 0 && closed == 0) {
      bool read = false;
      const std::vector<ListItem> all = ReadAll(kInList, &read);
      if (!read || all.empty() || all.back().bytes != item.bytes) abort();
    }
  }
  return 0;
}
