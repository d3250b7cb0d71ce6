// The pass's journal: a small file in the gateway root that says, on disk,
// what the pass handed to a board, what the board answered and how far the
// routing of each received fax got, before the transit lists hold it. The
// pass after a crash finishes from it what was left half-done instead of
// doing it again (a second fax) or forgetting it (a lost outcome or fax).
// It is deleted once a pass has put all its work into the lists.
#ifndef FAXGATE_PASS_PASS_JOURNAL_H_
#define FAXGATE_PASS_PASS_JOURNAL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/list_format.h"
#include "lib/result.h"

namespace faxgate::pass {

inline constexpr const char kJournalFile[] = "FAXPASS.JNL";

// What both passes say about the journal, with the item number for %d.
inline constexpr const char kOutcomeFromJournal[] = "Item %d: outcome of the stopped pass written back";
inline constexpr const char kOutcomeNotJournaled[] = "Item %d: the pass journal does not hold its outcome";

enum class EntryKind : uint16_t {
  kHanded = 1,     // an item handed to the board: original, handed state, submitted state, record
  kDone = 2,       // an item's outcome: original, final state, record consumed
  kFlushed = 3,    // the board's finished queues about to be copied (and purged)
  kKept = 4,       // a queue copy moved aside: its name
  kReceived = 5,   // a received fax taken up: its record, its local number
  kItems = 6,      // its inbound items (and renames) decided: record, items, renames
  kAnnounced = 7,  // its items are in INLIST: record
  kSent = 8,       // what a board's send program answered: original, its answer's fields
};

struct JournalEntry {
  EntryKind kind = EntryKind::kDone;
  std::vector<std::string> parts;
  const std::string& part(size_t i) const;
};

class PassJournal {
 public:
  explicit PassJournal(std::string path = kJournalFile) : path_(std::move(path)) {}

  // Reads the journal an earlier pass left; an entry cut short by a crash
  // and everything after it are not read. False when there is none.
  bool Load();
  bool left_by_earlier_pass() const { return !entries_.empty(); }
  const std::vector<JournalEntry>& entries() const { return entries_; }

  // Appends an entry and flushes it to the disk; a failure means the entry
  // is not to be relied on, and the step it guards must not be taken.
  Result Append(EntryKind kind, std::vector<std::string> parts);

  // The first entry of a kind whose first part is key; nullptr when none.
  const JournalEntry* Find(EntryKind kind, std::string_view key) const;

  // The outcome of an item a crashed pass worked on, by the item's bytes as
  // OUTLIST still holds them: a kDone entry, else a kSent one, else a
  // kHanded one; each entry answers once.
  const JournalEntry* TakeOutcome(const ListItem& item);

  // True when a queue record was already turned into an item's outcome.
  bool Consumed(std::string_view record) const;

  // Deletes the journal: the lists hold everything it says. 0 or -1.
  int Clear();

 private:
  std::string path_;
  std::vector<JournalEntry> entries_;
  std::vector<bool> taken_;
  bool tail_damaged_ = false;
};

std::string ItemBytes(const ListItem& item);
ListItem ItemOf(std::string_view bytes);

}  // namespace faxgate::pass

#endif  // FAXGATE_PASS_PASS_JOURNAL_H_
