#include "pass/outlist_rewrite.h"

#include "dos/fileops.h"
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
    CloseList(std::move(out_));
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
  if (out_) CloseList(std::move(out_));
  dos::DeleteFile(ReplacementName());
  Tell(text);
  return end;
}

RewriteEnd OutlistRewrite::Run(const std::function<ItemStep(ListItem*)>& work) {
  if (!open()) return RewriteEnd::kNotOpen;
  ListItem item;
  while (ReadList(*in_, &item) == 0) {
    // A pass stopped half-way must not replace OUTLIST: the items it did
    // not get to would be lost.
    if (work(&item) == ItemStep::kStopPass) return Abandon("", RewriteEnd::kStopped);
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
