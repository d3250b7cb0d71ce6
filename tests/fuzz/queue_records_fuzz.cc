// Queue copy reader of the GammaLink pass: SENT.GFQ and PEND.GFQ of any
// content (the first two bytes say where SENT.GFQ ends) for a submitted
// item. The copies are read record by record, and the item comes out with
// a known status, its attempts never more than before, its fields whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/stream.h"
#include "gammalink/pass_context.h"
#include "gammalink/queue_flush.h"
#include "lib/list_format.h"
#include "lib/setup_store.h"
#include "tests/fuzz/fuzz_site.h"

using namespace faxgate;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::EnterFuzzPassSite("Administrator", "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string_view rest = fuzz::AsText({data + 3, size - 3});
  const size_t split = std::min(rest.size(), static_cast<size_t>(data[0] | (data[1] << 8)));
  const std::string sent(rest.substr(0, split));
  fuzz::WriteSiteFile("KVS/SENT.GFQ", sent);
  fuzz::WriteSiteFile("KVS/PEND.GFQ", rest.substr(split));
  fuzz::FreshFolder("KVS/OUTGOING");
  fuzz::FreshFolder("KVS/LOG");
  fuzz::WriteSiteFile("KVS/OUTGOING/WP000001.LST", "C:\\KVS\\OUTGOING\\F001P001.TIF\r\n");
  fuzz::WriteSiteFile("KVS/OUTGOING/F001P001.TIF", "page");
  ResetSetupCacheForTest();

  // The copy read alone: its whole records, nothing of a cut one.
  {
    dos::StreamPtr queue = dos::Stream::Open("SENT.GFQ", "rb");
    if (!queue) abort();
    gammalink::QueueRecord record;
    size_t records = 0;
    while (gammalink::ReadQueueRecord(*queue, &record) == 0) ++records;
    if (records != sent.size() / gammalink::kQueueRecordSize) abort();
  }

  gammalink::PassContext pass;
  pass.administrator = "GATEADMIN";
  pass.gateway_root = "C:\\KVS";
  pass.fax_services = {"FAX"};
  const int16_t attempts = static_cast<int16_t>(data[2] % 6);
  ListItem item;
  item.set_item_number(1);
  item.set_text(kServiceField, "FAX");
  item.set_text(kFaxNumberField, "555 0123");
  item.set_text(kSenderField, "SENDER");
  item.set_status(kStatusSubmitted);
  // Event numbers the seeds' records name, or any other.
  item.set_event_number(static_cast<int16_t>(data[2] >> 3));
  item.set_attempts_left(attempts);
  gammalink::FlushOutcome flushed;
  flushed.sent_good = true;
  flushed.pending_good = (data[2] & 4) != 0;
  gammalink::CheckSubmittedFax(&pass, &item, flushed);
  const int16_t status = item.status();
  if (status != kStatusSent && status != kStatusRejected && status != kStatusPending &&
      status != kStatusSubmitted)
    abort();
  if (item.attempts_left() > attempts) abort();
  if (item.notice_text().size() >= kNoticeTextField.width) abort();
  return 0;
}
