/*
 * Keeps a log of typed entries in one file and a copy of them in memory. Load decodes from the
 * start of the file, stops at the first entry whose framing or check sum fails, and cuts the file
 * there. Append writes an entry to the disk first and adds it to entries_ only when that
 * succeeded, so the lookups answer from what was read or flushed. taken_ runs parallel to
 * entries_, one flag per entry, and exists only in memory.
 */
#include "pass/pass_journal.h"

#include <algorithm>

#include "dos/endian.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "dos/stream.h"
#include "lib/fileutil.h"

namespace faxgate::pass {

namespace {

// Entry: "FJ", kind (16 bits), part count (16 bits), each part's length
// (32 bits) and bytes, then a check sum of all that (32 bits).
constexpr char kMagic[2] = {'F', 'J'};
constexpr uint32_t kMaxPart = 1u << 20;

// FNV-1a with 32 bits: the xor comes before the multiplication, and the product wraps. The sum is
// stored in the file, so a change here makes existing journals unreadable.
uint32_t CheckSum(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

std::string U16(unsigned v) {
  unsigned char b[2];
  dos::EncodeU16(b, static_cast<uint16_t>(v));
  return std::string(reinterpret_cast<char*>(b), 2);
}

std::string U32(uint32_t v) {
  unsigned char b[4];
  dos::EncodeU32(b, v);
  return std::string(reinterpret_cast<char*>(b), 4);
}

// A single part "AB" gives 16 bytes: 6 of header, 4 of length, 2 of text and 4 of check sum.
std::string Encode(EntryKind kind, const std::vector<std::string>& parts) {
  std::string e(kMagic, 2);
  e += U16(static_cast<unsigned>(kind));
  e += U16(static_cast<unsigned>(parts.size()));
  for (const std::string& p : parts) e += U32(static_cast<uint32_t>(p.size())) + p;
  return e + U32(CheckSum(e));
}

// Decodes the entry at *at; false at the end or at a damaged entry.
bool Decode(std::string_view bytes, size_t* at, JournalEntry* entry) {
  const size_t start = *at;
  auto u16 = [&](size_t pos) { return dos::DecodeU16(reinterpret_cast<const unsigned char*>(bytes.data() + pos)); };
  auto u32 = [&](size_t pos) { return dos::DecodeU32(reinterpret_cast<const unsigned char*>(bytes.data() + pos)); };
  // *at starts at 0 and moves only past a verified entry, so it never exceeds bytes.size() and the
  // unsigned subtraction cannot wrap.
  if (bytes.size() - start < 6 || bytes[start] != kMagic[0] || bytes[start + 1] != kMagic[1]) return false;
  entry->kind = static_cast<EntryKind>(u16(start + 2));
  const unsigned count = u16(start + 4);
  size_t pos = start + 6;
  entry->parts.clear();
  for (unsigned i = 0; i < count; ++i) {
    if (bytes.size() - pos < 4) return false;
    const uint32_t len = u32(pos);
    pos += 4;
    // The length is compared with what is left instead of being added to pos, so a damaged, huge
    // length cannot run past the buffer.
    if (len > kMaxPart || bytes.size() - pos < len) return false;
    entry->parts.emplace_back(bytes.substr(pos, len));
    pos += len;
  }
  if (bytes.size() - pos < 4 || u32(pos) != CheckSum(bytes.substr(start, pos - start))) return false;
  *at = pos + 4;
  return true;
}

}  // namespace

// A missing part reads as empty; the static string keeps the returned reference valid.
const std::string& JournalEntry::part(size_t i) const {
  static const std::string kNone;
  return i < parts.size() ? parts[i] : kNone;
}

std::string ItemBytes(const ListItem& item) {
  return std::string(reinterpret_cast<const char*>(item.bytes.data()), item.bytes.size());
}

ListItem ItemOf(std::string_view bytes) {
  ListItem item;
  std::copy_n(bytes.begin(), std::min(bytes.size(), item.bytes.size()), item.bytes.begin());
  return item;
}

bool PassJournal::Load() {
  entries_.clear();
  dos::StreamPtr in = dos::Stream::Open(path_, "rb");
  if (!in) return false;
  std::string bytes;
  char buf[8192];
  for (size_t got; (got = in->Read(buf, sizeof buf)) > 0;) bytes.append(buf, got);
  size_t at = 0;
  JournalEntry entry;
  while (Decode(bytes, &at, &entry)) entries_.push_back(entry);
  taken_.assign(entries_.size(), false);
  // The reader is closed before the same file is opened again for cutting.
  in.reset();
  // An entry cut short by a crash goes, or every entry after it would be
  // read as part of it.
  if (at < bytes.size()) {
    dos::StreamPtr cut = dos::Stream::Open(path_, "r+b");
    tail_damaged_ = !cut || dos::TruncateHandle(cut->handle(), static_cast<int64_t>(at)) != 0;
  }
  return !entries_.empty();
}

Result PassJournal::Append(EntryKind kind, std::vector<std::string> parts) {
  // Behind a damaged tail no entry could be read back.
  if (tail_damaged_) return Result::Error(-1, path_);
  const std::string bytes = Encode(kind, parts);
  dos::StreamPtr out = dos::Stream::Open(path_, "ab");
  if (!out) return Result::Error(-1, path_);
  const bool written = out->Write(bytes) == bytes.size() && out->Sync() == 0;
  // Close comes first in the condition so that it also runs after a failed write.
  if (out->Close() != 0 || !written) return Result::Error(-1, path_);
  // Growing the vector may move its entries: a pointer from Find or TakeOutcome must not be used
  // after an Append.
  entries_.push_back({kind, std::move(parts)});
  taken_.push_back(false);
  return Result::Ok();
}

const JournalEntry* PassJournal::Find(EntryKind kind, std::string_view key) const {
  for (const JournalEntry& e : entries_) {
    if (e.kind == kind && e.part(0) == key) return &e;
  }
  return nullptr;
}

const JournalEntry* PassJournal::TakeOutcome(const ListItem& item) {
  const std::string key = ItemBytes(item);
  // The kinds form the outer loop, so a kDone entry wins even when a kHanded one for the same item
  // stands earlier in the file.
  for (EntryKind kind : {EntryKind::kDone, EntryKind::kSent, EntryKind::kHanded}) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!taken_[i] && entries_[i].kind == kind && entries_[i].part(0) == key) {
        taken_[i] = true;
        return &entries_[i];
      }
    }
  }
  return nullptr;
}

bool PassJournal::Consumed(std::string_view record) const {
  for (const JournalEntry& e : entries_) {
    // An empty record must not match, because part() also returns an empty string for a part that
    // is not there.
    if ((e.kind == EntryKind::kDone || e.kind == EntryKind::kHanded) && !record.empty() &&
        e.part(e.kind == EntryKind::kDone ? 2 : 3) == record) {
      return true;
    }
  }
  return false;
}

int PassJournal::Clear() {
  entries_.clear();
  taken_.clear();
  tail_damaged_ = false;
  // No file counts as success, so a pass that wrote nothing can call this too.
  if (!FileExists(path_)) return 0;
  return dos::DeleteFile(path_);
}

}  // namespace faxgate::pass
