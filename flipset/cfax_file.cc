// CFAX page-file reader and writer.
//
// Reading works through the record's buffer: before a coded line is
// decoded, the bytes up to the 0x69 that closes it are brought into the
// buffer (unconsumed bytes moved to its start, the rest filled from the
// file). At each line start:
//   0x7F           a white line, taken as soon as its byte is there
//   four 0x69      (with the one just passed, five in a row) the end mark
//   fewer 0x69     stray markers, stepped over (at the end of the data, an
//                  end mark cut short)
//   anything else  a coded line, up to its closing 0x69; data that ends
//                  before that 0x69 ends the page without the cut line
#include "flipset/cfax_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "flipset/phio.h"

namespace flipset {

namespace {

// Moves the unconsumed bytes to the buffer's start and reads into the rest:
// the bytes read, 0 at the end of the file or with no room, -1 on an error.
long cfx_fill(cfxfile* f) {
  if (f->_memory) return 0;  // everything is there already
  ++f->_refills;
  return phrefill(f->filehdl,
                  std::span<unsigned char>(f->wbuffer, static_cast<size_t>(f->wbufsize)),
                  &f->_wbptr, &f->_wbytes);
}

// Brings at least n unconsumed bytes into the buffer if the file has them;
// false when fewer are there. A read error ends the page.
bool cfx_ensure(cfxfile* f, int n) {
  while (f->_wbytes < n) {
    long r = cfx_fill(f);
    if (r < 0) f->_ended = true;
    if (r <= 0) return false;
  }
  return true;
}

void cfx_consume(cfxfile* f, int n) {
  f->_wbptr += n;
  f->_wbytes -= n;
}

// Decodes a line's codes into a pixmap row of any width.
void cfx_decode_row(std::span<unsigned char> row, std::span<const unsigned char> codes) {
  size_t line = std::min(row.size(), static_cast<size_t>(kFaxLineBytes));
  Cfax2BMap(row.first(line), codes, kFaxLinePixels);
  if (row.size() > line) std::memset(row.data() + line, 0, row.size() - line);
}

// The header of a page file to be created.
cfxfhead cfx_newhead(const cfxfhead& caller) {
  cfxfhead head = caller;
  head.fileid = kCfxFileId;
  if (head.resolution != 0) head.resolution = kCfxFine;
  return head;
}

// The record's state once its file is open.
void cfx_start(cfxfile* f, int handle, int mode) {
  f->filehdl = handle;
  f->_rdwrmode = mode;
  f->_wbptr = f->wbuffer;
  f->_wbytes = 0;
  f->lines = 0;
  f->xsize = kFaxLinePixels;
  f->ysize = 0;
  f->_started = f->_ended = f->_failed = f->_writing = f->_memory = false;
  f->_sink = nullptr;
}

}  // namespace

cfxfile* OpenCFXFile(cfxfile* f, std::string_view name, int mode) {
  if (!f) return nullptr;
  std::array<unsigned char, kCfxHeadSize> bytes{};
  int h = 0;
  if (mode == kCfxRead || mode == kCfxReadWrite) {
    h = phopenhead(name, mode, bytes);
    if (!h) return nullptr;
    f->header = DecodeCfxHead(bytes.data());
    if (f->header.fileid != kCfxFileId) {
      (void)phclose(h);
      return nullptr;
    }
  } else if (mode == kCfxCreate) {
    const cfxfhead head = cfx_newhead(f->header);
    EncodeCfxHead(head, bytes.data());
    h = phcreathead(name, bytes);
    if (!h) return nullptr;
    f->header = head;
  } else {
    return nullptr;
  }
  cfx_start(f, h, mode);
  return f;
}

cfxfile* OpenCFXMemory(cfxfile* f, std::span<const unsigned char> file) {
  if (!f || file.size() < kCfxHeadSize || file.size() - kCfxHeadSize > INT32_MAX) return nullptr;
  f->header = DecodeCfxHead(file.data());
  if (f->header.fileid != kCfxFileId) return nullptr;
  cfx_start(f, 0, kCfxRead);
  ph_readmemory(f, file, kCfxHeadSize);
  return f;
}

cfxfile* OpenCFXSink(cfxfile* f, std::vector<unsigned char>* sink) {
  if (!f || !sink) return nullptr;
  const cfxfhead head = cfx_newhead(f->header);
  std::array<unsigned char, kCfxHeadSize> bytes;
  EncodeCfxHead(head, bytes.data());
  if (!ph_sinkstart(sink, bytes)) return nullptr;
  f->header = head;
  cfx_start(f, 0, kCfxCreate);
  f->_sink = sink;
  return f;
}

int ReadCFXLines(cfxfile* f, const pixmap& pm) {
  if (!f || !f->wbuffer || f->_ended || f->_writing) return 0;
  if (f->wbufsize < 8 && !f->_memory) return 0;
  const int rows = pm.RowsThatFit();
  if (!f->_started) {
    f->_started = true;
    if (cfx_ensure(f, 1) && *f->_wbptr == kCfaxMarker) cfx_consume(f, 1);
  }
  // The codes of the row before, while they are still in the buffer (no
  // refill since): a line of the same codes is the same row, copied instead
  // of decoded. Rendered text repeats most of its rows.
  const unsigned char* prev = nullptr;
  int prevlen = 0;
  unsigned prev_refills = 0;
  int count = 0;
  while (count < rows && !f->_ended) {
    if (!cfx_ensure(f, 1)) {
      f->_ended = true;
      break;
    }
    const unsigned char b = *f->_wbptr;
    if (b == kCfaxWhiteLine) {
      std::span<unsigned char> row = pm.Row(count++);
      std::memset(row.data(), 0, row.size());
      cfx_consume(f, 1);
      prev = nullptr;
      continue;
    }
    if (b == kCfaxMarker) {
      cfx_ensure(f, 4);
      int run = 0;
      while (run < std::min(4, f->_wbytes) && f->_wbptr[run] == kCfaxMarker) ++run;
      if (run == 4) {  // the end mark
        f->_ended = true;
        break;
      }
      cfx_consume(f, run);  // stray markers, or an end mark cut short
      continue;
    }
    // A coded line: find its closing 0x69, reading on as needed.
    const unsigned char* close = nullptr;
    int searched = 0;
    while (true) {
      close = static_cast<const unsigned char*>(std::memchr(
          f->_wbptr + searched, kCfaxMarker, static_cast<size_t>(f->_wbytes - searched)));
      if (close) break;
      searched = f->_wbytes;
      if (f->_wbytes == f->wbufsize && !f->_memory) {  // longer than any line the buffer can hold
        f->_ended = true;
        break;
      }
      long r = cfx_fill(f);
      if (r < 0) {
        f->_ended = true;
        break;
      }
      if (r == 0) {  // the data ends inside the line: the page ends before it
        f->_ended = true;
        break;
      }
    }
    if (f->_ended) break;
    int len = static_cast<int>(close - f->_wbptr);
    std::span<unsigned char> row = pm.Row(count);
    if (prev && prev_refills == f->_refills && len == prevlen &&
        std::memcmp(f->_wbptr, prev, static_cast<size_t>(len)) == 0) {
      std::memcpy(row.data(), pm.Row(count - 1).data(), row.size());
    } else {
      cfx_decode_row(row, std::span<const unsigned char>(f->_wbptr, static_cast<size_t>(len)));
    }
    ++count;
    prev = f->_wbptr;
    prevlen = len;
    prev_refills = f->_refills;
    cfx_consume(f, len + 1);
  }
  return count;
}

int WriteCFXLines(cfxfile* f, const pixmap& pm) {
  if (!f || f->_rdwrmode == kCfxRead || f->_failed || f->_started) return 0;
  if (!f->wbuffer || f->wbufsize < kCfxMinWriteBuffer) return 0;
  const int rows = pm.RowsThatFit();
  f->_writing = true;
  std::array<unsigned char, kFaxLineBytes> padded;
  // The line written before, while it is still in the buffer: a row equal
  // to its row is coded the same.
  const unsigned char* prev = nullptr;
  size_t prevlen = 0;
  for (int k = 0; k < rows; ++k) {
    if (f->wbufsize - f->_wbytes < kCfxMinWriteBuffer) {
      prev = nullptr;
      if (!ph_flushrecord(f)) return k;
    }
    std::span<const unsigned char> row = pm.Row(k);
    unsigned char* out = f->wbuffer + f->_wbytes;
    if (prev && std::memcmp(row.data(), pm.Row(k - 1).data(), row.size()) == 0) {
      std::memcpy(out, prev, prevlen);
      prev = out;
      f->_wbytes += static_cast<int>(prevlen);
      continue;
    }
    if (row.size() < padded.size()) {
      std::memcpy(padded.data(), row.data(), row.size());
      std::memset(padded.data() + row.size(), 0, padded.size() - row.size());
      row = padded;
    }
    out[0] = kCfaxMarker;
    size_t n = BMap2Cfax(std::span<unsigned char>(out + 1, kCfxMinWriteBuffer - 1), row);
    f->_wbytes += 1 + static_cast<int>(n);
    prev = out;
    prevlen = 1 + n;
  }
  return rows;
}

int CloseCFXFile(cfxfile* f) {
  if (!f || (!f->filehdl && !f->_memory && !f->_sink)) return -1;
  int rc = 0;
  if (f->_rdwrmode != kCfxRead) {
    const int mark = static_cast<int>(sizeof kCfxEndMark);
    if (f->_writing && f->wbufsize - f->_wbytes >= mark) {
      std::memcpy(f->wbuffer + f->_wbytes, kCfxEndMark, sizeof kCfxEndMark);
      f->_wbytes += mark;
      if (!ph_flushrecord(f)) rc = -1;
    } else {
      if (!ph_flushrecord(f)) rc = -1;
      if (f->_sink) {
        if (!ph_sinkappend(f->_sink, kCfxEndMark, sizeof kCfxEndMark)) rc = -1;
      } else if (phwrite(f->filehdl, kCfxEndMark, sizeof kCfxEndMark) != sizeof kCfxEndMark) {
        rc = -1;
      }
    }
  }
  if (f->filehdl && phclose(f->filehdl) != 0) rc = -1;
  f->filehdl = 0;
  f->_memory = false;
  f->_sink = nullptr;
  return rc;
}

}  // namespace flipset
