/*
 * Translates a receive record between its 53 stored bytes and the ReceiveRecord struct, field by
 * field at the rxrec offsets, so struct padding never reaches the file. The two functions mirror
 * each other and must change together. Neither gets a length: the caller provides kRecordSize
 * bytes.
 */
#include "cfax/receive_record_format.h"

#include <cstring>

#include "dos/endian.h"

namespace faxgate::cfax {

ReceiveRecord DecodeReceiveRecord(const unsigned char* bytes) {
  ReceiveRecord r;
  // The last field, i = 6, is read from bytes 12 and 13, just before csid at 14.
  for (size_t i = 0; i < rxrec::kTimeFields; ++i) r.time[i] = dos::DecodeU16(bytes + rxrec::kTime + 2 * i);
  r.csid = dos::DecodeText(bytes + rxrec::kCsid, rxrec::kCsidWidth);
  r.base_name = dos::DecodeText(bytes + rxrec::kBaseName, rxrec::kBaseNameWidth);
  r.pages = dos::DecodeU16(bytes + rxrec::kPages);
  r.size = dos::DecodeU32(bytes + rxrec::kSize);
  r.status = dos::DecodeI16(bytes + rxrec::kStatus);
  return r;
}

void EncodeReceiveRecord(const ReceiveRecord& record, unsigned char* bytes) {
  // Zeroed first so that no old buffer content survives behind a short text.
  std::memset(bytes, 0, rxrec::kRecordSize);
  for (size_t i = 0; i < rxrec::kTimeFields; ++i) dos::EncodeU16(bytes + rxrec::kTime + 2 * i, record.time[i]);
  dos::EncodeText(bytes + rxrec::kCsid, rxrec::kCsidWidth, record.csid);
  dos::EncodeText(bytes + rxrec::kBaseName, rxrec::kBaseNameWidth, record.base_name);
  dos::EncodeU16(bytes + rxrec::kPages, record.pages);
  dos::EncodeU32(bytes + rxrec::kSize, record.size);
  dos::EncodeI16(bytes + rxrec::kStatus, record.status);
}

}  // namespace faxgate::cfax
