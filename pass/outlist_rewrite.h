// The outbound list rewritten item by item: every item read from OUTLIST is
// written to its replacement, changed or not, and the replacement takes the
// list's place only when it holds every item. Each write is flushed at
// once, so a disk that does not take the list is found out before the next
// fax goes, not when the list is closed.
#ifndef FAXGATE_PASS_OUTLIST_REWRITE_H_
#define FAXGATE_PASS_OUTLIST_REWRITE_H_

#include <functional>
#include <string>

#include "dos/stream.h"
#include "lib/list_format.h"

namespace faxgate::pass {

// What a board's pass tells the administrator when the rewrite does not go
// through; an empty text says nothing.
struct OutlistTexts {
  std::string no_list;           // OUTLIST cannot be opened
  std::string no_replacement;    // its replacement cannot be made
  std::string item_not_written;  // an item did not reach the replacement
  std::string not_replaced;      // the replacement could not be put in place
};

// After the work on an item: go on with the next one, or stop the pass
// (OUTLIST stays as it was and nothing more is worked on).
enum class ItemStep { kNext, kStopPass };

// The work on one item, which may change it. send is false once a stop
// signal has come (dos/stop_signals.h; the pass keeps a catcher for its
// run): the work then sends no fax and starts no board program, but still
// records what the pass has already taken from the board for the item (an
// outcome the board no longer holds would be lost). So the pass ends after
// the item on hand with its lists whole.
using ItemWork = std::function<ItemStep(ListItem* item, bool send)>;

enum class RewriteEnd {
  kReplaced,        // OUTLIST holds the rewritten items
  kNotOpen,         // OUTLIST or its replacement could not be opened
  kItemNotWritten,  // OUTLIST kept as it was; the items after it not worked on
  kNotReplaced,     // OUTLIST kept as it was
  kStopped,         // the work stopped the pass; OUTLIST kept as it was
};

class OutlistRewrite {
 public:
  explicit OutlistRewrite(OutlistTexts texts) : texts_(std::move(texts)) {}
  // A replacement that was never put in place goes.
  ~OutlistRewrite();
  OutlistRewrite(const OutlistRewrite&) = delete;
  OutlistRewrite& operator=(const OutlistRewrite&) = delete;

  // Opens OUTLIST and a replacement that takes its header; true when both
  // are open. A failure is told to the administrator.
  bool Open();
  bool open() const { return in_ && out_; }

  // Reads every item, hands it to work, and writes it to the replacement;
  // then puts the replacement in place. Failures are told to the
  // administrator; in each of them OUTLIST stays as it was. The console
  // names the first item worked on after a stop signal.
  RewriteEnd Run(const ItemWork& work);

 private:
  RewriteEnd Abandon(const std::string& text, RewriteEnd end);

  OutlistTexts texts_;
  dos::StreamPtr in_;
  dos::StreamPtr out_;
};

}  // namespace faxgate::pass

#endif  // FAXGATE_PASS_OUTLIST_REWRITE_H_
