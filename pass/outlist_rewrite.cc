#include "pass/outlist_rewrite.h"

#include "dos/fileops.h"
#include "dos/stop_signals.h"
#include "lib/console.h"
#include "lib/transit_list.h"
#include "pass/admin_notes.h"

namespace faxgate::pass {

namespace {

std::string ReplacementName() { return std::string(kOutList) + ".TMP"; }

void Tell(const std::string& text) {
  if (!text.empty()) TellAdministrator(text);
}

}  // namespace

OutlistRewrite::~OutlistRewrite() {
  if (out_) Abandon("", RewriteEnd::kStopped);
}

bool OutlistRewrite::Open() {
  in_ = OpenList(kOutList);
  if (!in_) {
    Tell(texts_.no_list);
    return false;
  }
  out_ = OpenNewList(kOutList);
  // A header the disk does not take: no item could follow it.
  if (out_ && out_->Flush() != 0) {
    // The replacement is deleted: how its close went does not matter.
    static_cast<void>(CloseList(std::move(out_)));
    dos::DeleteFile(ReplacementName());
  }
  if (!out_) {
    in_.reset();
    Tell(texts_.no_replacement);
    return false;
  }
  return true;
}

RewriteEnd OutlistRewrite::Abandon(const std::string& text, RewriteEnd end) {
  in_.reset();
  // The replacement is deleted: how its close went does not matter.
  if (out_) static_cast<void>(CloseList(std::move(out_)));
  dos::DeleteFile(ReplacementName());
  Tell(text);
  return end;
}

RewriteEnd OutlistRewrite::Run(const ItemWork& work) {
  if (!open()) return RewriteEnd::kNotOpen;
  ListItem item;
  bool send = true;
  while (ReadList(*in_, &item) == 0) {
    // A stop signal (an administrator's kill) comes between two items at
    // the earliest: the one on hand is finished.
    if (send && dos::StopRequested()) {
      send = false;
      ShowMessagef("Stop requested: no fax is sent from item %d on", item.item_number());
    }
    // A pass stopped half-way must not replace OUTLIST: the items it did
    // not get to would be lost.
    if (work(&item, send) == ItemStep::kStopPass) return Abandon("", RewriteEnd::kStopped);
    // A fax sent in this run may go again on the next: the lesser harm
    // than losing the items after the one that could not be written.
    if (WriteList(*out_, item) != 0 || out_->Flush() != 0) {
      return Abandon(texts_.item_not_written, RewriteEnd::kItemNotWritten);
    }
  }
  in_.reset();
  if (CloseList(std::move(out_)) != 0) return Abandon(texts_.item_not_written, RewriteEnd::kItemNotWritten);
  if (ReplaceList(kOutList) != 0) {
    Tell(texts_.not_replaced);
    return RewriteEnd::kNotReplaced;
  }
  return RewriteEnd::kReplaced;
}

}  // namespace faxgate::pass
