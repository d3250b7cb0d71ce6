// FLIPSET's conversions, console texts, abort key and disk-error prompt.
//
// The closes of files only read, and of files about to be removed, are not
// checked: nothing can be lost there.
#include "flipset/converter.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <new>

#include "dos/dospath.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "dos/keyboard.h"
#include "dos/stop_signals.h"
#include "flipset/cfax_file.h"
#include "flipset/page_workers.h"
#include "flipset/pcx_file.h"
#include "flipset/phio.h"
#include "flipset/pixmap.h"

namespace flipset {

const std::array<ErrStruc, kErrTblSize> ErrTbl = {{
    {0, ""},
    {100, ""},
    {110, "Not enough memory"},
    {120, "Unable to open input file"},
    {120, "Unable to open output file"},
    {130, "Unable to read file"},
    {140, "Unable to write file"},
    {150, ""},
    {160, "Invalid option"},
    {165, "Font file not found"},
    {170, "FAX directory not found"},
    {180, "Disk space not enough"},
    {190, "Resident code not found"},
    {200, "Too big an image line."},
    {210, "Error during conversion."},
    {220, "Program interrupted by user."},
}};

const std::array<const char*, 9> kUsageText = {
    "\nusage: flipset <infile> <outfile>",
    "\n       where <infile> is a  Dcx file (must include .dcx filename extension)",
    "\n       and   <outfile> is a Cfax file set (must omit filename extension)",
    "\n       or",
    "\n       where <infile> is a Cfax file set (must omit filename extension)",
    "\n       and   <outfile> is a  Dcx file (must include .dcx filename extension)",
    "\n       Program converts a Dcx file to a set of Cfax files,",
    "\n       or converts a set of Cfax files to a Dcx file.",
    "\n       Cfax files have numeric filename extensions (.000, .001, etc...)\n\n",
};

std::string infile, outfile;
std::string in_drive, in_dir, in_fname, in_ext;
std::string out_drive, out_dir, out_fname, out_ext;
DcxTable dcx_hdr{};
unsigned char* cpy_buf = nullptr;
size_t cpy_buf_len = 0;
int16_t isfine = 0;
unsigned char AbortFlag = 0;

namespace {

// The I/O buffers of the page-file and PCX records: inbuff for the file
// read, outbuff for the file written.
std::array<unsigned char, kIoBufferSize> inbuff;
std::array<unsigned char, kIoBufferSize> outbuff;

// A PCX header counts lines in a 16-bit winmaxy: with winminy 0 it holds
// at most this many.
constexpr int kPcxMaxLines = 32768;

constexpr uint16_t kNotDiskBit = 0x8000;

// Lines converted before ChkAbort asks the keyboard again.
int key_check_countdown = 0;

// Copies one DCX page into the temporary file.
int CopyDcxPage(int dcx, const DcxPage& page, int temp) {
  if (dos::SeekHandle(dcx, page.offset, SEEK_SET) != static_cast<int64_t>(page.offset))
    return kFlipRead;
  uint64_t left = page.length;
  while (left > 0) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(left, cpy_buf_len));
    long got = dos::ReadHandle(dcx, cpy_buf, want);
    // The table was checked against the file's length: a page that ends
    // early is a read failure, not the end of the page.
    if (got <= 0) return kFlipRead;
    if (dos::WriteHandle(temp, cpy_buf, static_cast<size_t>(got)) != got) return kFlipWrite;
    left -= static_cast<uint64_t>(got);
  }
  return kFlipOk;
}

// The bits per pixel a PCX header gives, read on its own: -1 when the
// file has no header. A page of more than one bit is refused as such, also
// when the rest of its header is not one the reader takes.
int PcxPixBits(std::string_view name) {
  std::array<unsigned char, kPcxHeadSize> head;
  int h = phopenhead(name, kPhRead, head);
  if (!h) return -1;
  (void)phclose(h);
  return head[pcxhead::kPixBits];
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsDcxExt(std::string_view ext) { return SameTextIgnoringCase(ext, ".dcx"); }
bool IsNoExt(std::string_view ext) { return ext.empty() || ext == "."; }

}  // namespace

int printmsg(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int len = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text = "\r\n";
  if (len > 0) {
    text.resize(2 + static_cast<size_t>(len) + 1);
    std::vsnprintf(text.data() + 2, static_cast<size_t>(len) + 1, format, again);
    text.resize(2 + static_cast<size_t>(len));
  }
  va_end(again);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  return len > 0 ? len : 0;
}

int ExitCode(int code) {
  if (code < 0 || code >= kErrTblSize) code = kFlipConversion;
  return ErrTbl[static_cast<size_t>(code)].retcode;
}

int errexit(int code, const char* format, ...) {
  if (format) {
    va_list args;
    va_start(args, format);
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    printmsg("%s", text);
  } else {
    int index = code >= 0 && code < kErrTblSize ? code : kFlipConversion;
    printmsg("%s", ErrTbl[static_cast<size_t>(index)].message);
  }
  return ExitCode(code);
}

void PrintUsage() {
  for (const char* line : kUsageText) std::fputs(line, stdout);
  std::fflush(stdout);
}

int GetFreshKey() { return dos::GetFreshKey(); }

int ChkAbort() {
  // A stop signal ends the conversion as ESC does.
  if (dos::StopRequested()) return 1;
  // Asking the keyboard costs system calls, more than converting a line:
  // it is asked at the first line and then every kKeyCheckLines lines,
  // still far sooner than a user can tell.
  if (key_check_countdown > 0) {
    --key_check_countdown;
    return 0;
  }
  key_check_countdown = kKeyCheckLines - 1;
  if (!dos::KeyWaiting()) return 0;
  printmsg("%s", "User Interruption!  <ESC> to Abort, any key to continue. ");
  // The key that interrupted is thrown away with any others typed. A stop
  // signal during the wait answers as ESC.
  if (GetFreshKey() == dos::kKeyEscape || dos::StopRequested()) {
    printmsg("%s", "");
    return 1;
  }
  // Any other key, and no key at all (the terminal went away): go on.
  printmsg("%s", "Conversion Continues......");
  return 0;
}

dos::CritAction CritErrHandler(const dos::CritError& error) {
  if (AbortFlag) return dos::CritAction::kFail;
  if (error.device_word & kNotDiskBit) {
    printmsg("%s", "Device error, Retry [Y/N]: ");
  } else {
    printmsg("Disk Error on drive '%c', Retry [Y/N]: ",
             static_cast<char>('A' + (error.device_word & 0xFF)));
  }
  int answer;
  for (;;) {
    int key = GetFreshKey();
    if (key < 0) {  // no key can come: the refusing answer
      answer = 'N';
      break;
    }
    key = std::toupper(key);
    if (key == 'Y' || key == 'N' || key == dos::kKeyEscape) {
      answer = key;
      break;
    }
  }
  std::fputs(answer == 'Y' ? "YES" : "NO", stdout);
  std::fflush(stdout);
  printmsg("%s", "");
  if (answer == 'Y') return dos::CritAction::kRetry;
  AbortFlag = 1;
  return dos::CritAction::kFail;
}

bool file_exists(std::string_view name) {
  int h = dos::OpenHandle(name, dos::kOpenRead);
  if (h < 0) return false;
  dos::CloseHandle(h);
  return true;
}

void SplitArguments(std::string_view in, std::string_view out) {
  infile = std::string(in);
  outfile = std::string(out);
  dos::PathParts parts;
  dos::SplitPath(in, &parts);
  in_drive = parts.drive;
  in_dir = parts.dir;
  in_fname = parts.name;
  in_ext = parts.ext;
  parts = dos::PathParts{};
  dos::SplitPath(out, &parts);
  out_drive = parts.drive;
  out_dir = parts.dir;
  out_fname = parts.name;
  out_ext = parts.ext;
}

Direction ChooseDirection() {
  if (IsDcxExt(in_ext) && IsNoExt(out_ext)) return Direction::kDcxToCfax;
  if (IsDcxExt(out_ext) && IsNoExt(in_ext)) return Direction::kCfaxToDcx;
  return Direction::kNone;
}

std::string PageFileName(std::string_view drive, std::string_view dir, std::string_view fname,
                         int n) {
  char ext[16];
  std::snprintf(ext, sizeof ext, ".%03d", n);
  std::string name;
  name.append(drive).append(dir).append(fname).append(ext);
  return name;
}

namespace {

// Lines a page conversion decodes at once. The conversions that ask the
// keyboard after each line take them one at a time.
constexpr int kBatchLines = 32;

// The rows of a PCX page, sized from its header.
struct PcxRows {
  int width = 0;
  int widthbytes = 0;
  int height = 0;  // lines the header counts; <= 0: read while the data lasts
  int batch = 1;
  std::unique_ptr<unsigned char[]> bits;
};

// Checks the header of an open PCX page and allocates room for `batch`
// rows: kFlipOk, kFlipConversion or kFlipNoMemory.
int PreparePcxRows(const pcxfhead& head, int batch, PcxRows* rows) {
  // Pages of the kinds PCX writers make are read, grey and colour ones
  // made black and white by the reader; any other bits per pixel and
  // planes are refused, and so is a header whose window or line layout
  // holds no pixels, or (more than one bit) lines too short for its width.
  rows->width = PcxWidth(head);
  const PcxKind kind = PcxKindOf(head);
  if (kind == PcxKind::kNone || rows->width <= 0 || head.linelen <= 0) return kFlipConversion;
  if (kind != PcxKind::kBilevel && !PcxLineHoldsWidth(head)) return kFlipConversion;
  // The row is one bit a pixel and as wide as the page says; the page file
  // takes its leftmost 1728 pixels (a narrower row is padded white).
  rows->widthbytes = RowBytes(1, rows->width);
  rows->batch = batch;
  rows->bits.reset(new (std::nothrow) unsigned char[static_cast<size_t>(rows->widthbytes) *
                                                    static_cast<size_t>(batch)]);
  if (!rows->bits) return kFlipNoMemory;
  // The page holds as many lines as its header counts: writers put a
  // 256-colour palette after the last line, one-bit pages included, and
  // that is no image data. A header that counts no lines is read while its
  // data lasts.
  rows->height = PcxHeight(head);
  return kFlipOk;
}

// Converts the lines of an open PCX page into an open page-file record;
// *lines counts the lines written. With check_keys the keyboard is asked
// after each line (rows->batch is then 1) and an abort ends the page:
// kFlipOk, kFlipWrite or kFlipInterrupted.
int PcxLinesToCfx(pcxfile* pcx, const PcxRows& rows, cfxfile* cfx, bool check_keys, int* lines) {
  *lines = 0;
  while (rows.height <= 0 || *lines < rows.height) {
    const int want = rows.height > 0 ? std::min(rows.batch, rows.height - *lines) : rows.batch;
    pixmap pm{rows.width,
              want,
              rows.widthbytes,
              1,
              1,
              std::span<unsigned char>(rows.bits.get(), static_cast<size_t>(rows.widthbytes) *
                                                            static_cast<size_t>(want))};
    const int got = ReadPCXLines(pcx, pm);
    if (got == 0) break;
    pm.height = got;
    const int put = WriteCFXLines(cfx, pm);
    *lines += put;
    if (put < got) return kFlipWrite;
    if (check_keys) {
      AbortFlag |= static_cast<unsigned char>(ChkAbort());
      if (AbortFlag) return kFlipInterrupted;
    }
    if (got < want) break;
  }
  return kFlipOk;
}

// A PCX page of a DCX as the code of result 3 or 14 when its record cannot
// be opened: a page of more than one bit is refused as a conversion error,
// also when the rest of its header is not one the reader takes.
int RefusedPcx(int pixbits) {
  return pixbits >= 0 && pixbits != 1 ? kFlipConversion : kFlipOpenInput;
}

// The header of each PCX page made from a page file.
void SetFaxPcxWindow(pcxfile* pcx) {
  pcx->header.winminx = 0;
  pcx->header.winminy = 0;
  pcx->header.winmaxx = kFaxLinePixels - 1;
  pcx->header.horires = 204;
  pcx->header.vertres = 196;
}

// Converts the lines of an open page file into an open PCX record, `batch`
// lines at a time (1 with check_keys); *lines counts the page file's lines
// taken. Every page comes out at 196 lines per inch: a standard page's
// lines are written twice (encoded once). kFlipOk, kFlipWrite or
// kFlipInterrupted (with check_keys, as for PcxLinesToCfx).
int CfxLinesToPcx(cfxfile* cfx, pcxfile* pcx, int batch, bool check_keys, int* lines) {
  std::array<unsigned char, kFaxLineBytes * kBatchLines> rows{};
  batch = std::clamp(batch, 1, kBatchLines);
  const int copies = cfx->header.resolution == kCfxStandard ? 2 : 1;
  *lines = 0;
  for (;;) {
    pixmap pm{kFaxLinePixels,
              batch,
              kFaxLineBytes,
              1,
              1,
              std::span<unsigned char>(rows.data(), static_cast<size_t>(kFaxLineBytes) * batch)};
    const int got = ReadCFXLines(cfx, pm);
    // A page longer than a PCX header can count ends there.
    const int fit = std::min(got, (kPcxMaxLines - pcx->lineno) / copies);
    if (fit > 0) {
      pm.height = fit;
      const int put = WritePCXLineCopies(pcx, pm, copies);
      *lines += put;
      if (put < fit) return kFlipWrite;
      if (check_keys) {
        AbortFlag |= static_cast<unsigned char>(ChkAbort());
        if (AbortFlag) return kFlipInterrupted;
      }
    }
    if (fit < got || got < batch) return kFlipOk;
  }
}

}  // namespace

int Pcx2CfxFile(std::string_view pcxname, std::string_view cfxname, int resolution) {
  pcxfile pcx{};
  pcx.wbuffer = inbuff.data();
  pcx.wbufsize = static_cast<int>(inbuff.size());
  if (!OpenPCXFile(&pcx, pcxname, kPcxRead)) return RefusedPcx(PcxPixBits(pcxname));
  PcxRows rows;
  int rc = PreparePcxRows(pcx.header, 1, &rows);
  if (rc != kFlipOk) {
    (void)ClosePCXFile(&pcx);
    return rc;
  }
  cfxfile cfx{};
  cfx.wbuffer = outbuff.data();
  cfx.wbufsize = static_cast<int>(outbuff.size());
  cfx.header.resolution = static_cast<uint8_t>(resolution);
  if (!OpenCFXFile(&cfx, cfxname, kCfxCreate)) {
    (void)ClosePCXFile(&pcx);
    return kFlipOpenOutput;
  }
  int lines;
  rc = PcxLinesToCfx(&pcx, rows, &cfx, /*check_keys=*/true, &lines);
  // An abort, also a retry refused at a disk error while reading, removes
  // the page; a write that fails at the close is a write failure. A stop
  // signal removes the page also after a failed write.
  const bool stopped = dos::StopRequested();
  const bool aborted = rc == kFlipInterrupted || AbortFlag || stopped;
  // Lines are written in blocks: the last of them reach the file at close.
  const bool closed = CloseCFXFile(&cfx) == 0;
  (void)ClosePCXFile(&pcx);
  if (rc == kFlipWrite && !stopped) return rc;  // the part written stays
  if (aborted) {
    dos::DeleteFile(cfxname);
    return kFlipInterrupted;
  }
  return closed ? kFlipOk : kFlipWrite;
}

int Cfx2PcxFile(std::string_view cfxname, std::string_view pcxname, int /*resolution*/) {
  cfxfile cfx{};
  cfx.wbuffer = inbuff.data();
  cfx.wbufsize = static_cast<int>(inbuff.size());
  if (!OpenCFXFile(&cfx, cfxname, kCfxRead)) return kFlipOpenInput;
  pcxfile pcx{};
  pcx.wbuffer = outbuff.data();
  pcx.wbufsize = static_cast<int>(outbuff.size());
  SetFaxPcxWindow(&pcx);
  if (!OpenPCXFile(&pcx, pcxname, kPcxCreate)) {
    (void)CloseCFXFile(&cfx);
    return kFlipOpenOutput;
  }
  int lines;
  const int rc = CfxLinesToPcx(&cfx, &pcx, 1, /*check_keys=*/true, &lines);
  const bool stopped = dos::StopRequested();
  const bool aborted = rc == kFlipInterrupted || AbortFlag || stopped;
  const bool closed = ClosePCXFile(&pcx) == 0;
  (void)CloseCFXFile(&cfx);
  if (rc == kFlipWrite && !stopped) return rc;
  if (aborted) {
    dos::DeleteFile(pcxname);
    return kFlipInterrupted;
  }
  return closed ? kFlipOk : kFlipWrite;
}

int PcxPageToCfx(std::span<const unsigned char> page, int resolution,
                 std::vector<unsigned char>* out, int* lines) {
  *lines = 0;
  pcxfile pcx{};
  if (!OpenPCXMemory(&pcx, page))
    return RefusedPcx(page.size() >= kPcxHeadSize ? page[pcxhead::kPixBits] : -1);
  PcxRows rows;
  int rc = PreparePcxRows(pcx.header, kBatchLines, &rows);
  if (rc != kFlipOk) return rc;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kIoBufferSize]);
  if (!buffer) return kFlipNoMemory;
  cfxfile cfx{};
  cfx.wbuffer = buffer.get();
  cfx.wbufsize = kIoBufferSize;
  cfx.header.resolution = static_cast<uint8_t>(resolution);
  if (!OpenCFXSink(&cfx, out)) return kFlipNoMemory;
  rc = PcxLinesToCfx(&pcx, rows, &cfx, /*check_keys=*/false, lines);
  const bool closed = CloseCFXFile(&cfx) == 0;
  (void)ClosePCXFile(&pcx);
  // A page made in memory fails to be written only when memory runs out.
  return rc == kFlipOk && closed ? kFlipOk : kFlipNoMemory;
}

int CfxPageToPcx(std::span<const unsigned char> page, std::vector<unsigned char>* out, int* lines) {
  *lines = 0;
  cfxfile cfx{};
  if (!OpenCFXMemory(&cfx, page)) return kFlipOpenInput;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kIoBufferSize]);
  if (!buffer) return kFlipNoMemory;
  pcxfile pcx{};
  pcx.wbuffer = buffer.get();
  pcx.wbufsize = kIoBufferSize;
  SetFaxPcxWindow(&pcx);
  if (!OpenPCXSink(&pcx, out)) return kFlipNoMemory;
  const int rc = CfxLinesToPcx(&cfx, &pcx, kBatchLines, /*check_keys=*/false, lines);
  const bool closed = ClosePCXFile(&pcx) == 0;
  (void)CloseCFXFile(&cfx);
  return rc == kFlipOk && closed ? kFlipOk : kFlipNoMemory;
}

namespace {

// Test seams: the size limit of pages converted in memory, the threads.
size_t page_memory_limit = kPageMemoryLimit;
int worker_threads = -1;

// A page on its way through the converter: read by the program's thread,
// converted by a worker, written by the program's thread in page order.
struct PageJob {
  int number = 0;                 // page k of the DCX, or page file number n
  int result = kFlipOk;           // of reading, then of converting
  unsigned char abort_after = 0;  // AbortFlag as a failed read left it
  bool via_temp = false;  // too large for memory: converted at its turn through the temporary file
  DcxPage page;           // from a DCX: the page's extent
  std::vector<unsigned char> input;   // the page as read
  size_t held = 0;                    // bytes of input read
  std::vector<unsigned char> output;  // the page file, or the PCX page, made
  int lines = 0;                      // lines converted: the keyboard is asked once for each
  uint64_t ticket = 0;                // of its conversion, 0 when none was posted
};

// The pages of a run between their reading and their writing, oldest
// first. A page written leaves its buffers to a later one: a run holds as
// much memory as its largest pages in flight need, however many pages it
// has.
class PageJobs {
 public:
  bool empty() const { return jobs_.empty(); }
  size_t size() const { return jobs_.size(); }
  PageJob& front() { return *jobs_.front(); }
  void push_back(std::unique_ptr<PageJob> job) { jobs_.push_back(std::move(job)); }

  // A job for the next page, with the buffers of one written before.
  std::unique_ptr<PageJob> Fresh() {
    if (spare_.empty()) return std::make_unique<PageJob>();
    std::unique_ptr<PageJob> job = std::move(spare_.back());
    spare_.pop_back();
    // The input keeps its old bytes until it is read over: sized to the
    // next page, it is filled only where it grows.
    std::vector<unsigned char> input = std::move(job->input);
    std::vector<unsigned char> output = std::move(job->output);
    *job = PageJob{};
    output.clear();
    job->input = std::move(input);
    job->output = std::move(output);
    return job;
  }

  // The oldest page is written: its buffers wait for another.
  void Done() {
    spare_.push_back(std::move(jobs_.front()));
    jobs_.pop_front();
  }

  // Pages read ahead of the one being written: enough to keep the workers
  // busy, never more than a few megabytes of input.
  bool RoomForAnother(int threads) const {
    if (jobs_.empty()) return true;
    size_t bytes = 0;
    for (const auto& job : jobs_) bytes += job->held;
    return jobs_.size() < static_cast<size_t>(threads + 2) && bytes < kPagesInFlightBytes;
  }

 private:
  std::deque<std::unique_ptr<PageJob>> jobs_;
  std::vector<std::unique_ptr<PageJob>> spare_;
};

// Reads a DCX page whole into memory: kFlipOk, kFlipRead or kFlipNoMemory.
int ReadDcxPage(int dcx, const DcxPage& page, std::vector<unsigned char>* bytes) {
  if (dos::SeekHandle(dcx, page.offset, SEEK_SET) != static_cast<int64_t>(page.offset))
    return kFlipRead;
  try {
    bytes->resize(static_cast<size_t>(page.length));
  } catch (const std::bad_alloc&) {
    return kFlipNoMemory;
  }
  size_t have = 0;
  while (have < bytes->size()) {
    long got = dos::ReadHandle(dcx, bytes->data() + have, bytes->size() - have);
    // The table was checked against the file's length: a page that ends
    // early is a read failure, not the end of the page.
    if (got <= 0) return kFlipRead;
    have += static_cast<size_t>(got);
  }
  return kFlipOk;
}

// Reads page file `name` whole into memory, or marks it for the temporary
// file when it is too large. A read error ends the data where it happened,
// as it ends the page read a block at a time.
int ReadPageFile(const std::string& name, PageJob* job) {
  dos::UniqueHandle h(dos::OpenHandle(name, dos::kOpenRead));
  if (!h.valid()) return kFlipOpenInput;
  const int64_t length = dos::HandleLength(h.get());
  if (length < 0) return kFlipOpenInput;
  if (static_cast<uint64_t>(length) > page_memory_limit) {
    job->via_temp = true;
    return kFlipOk;
  }
  try {
    job->input.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return kFlipNoMemory;
  }
  size_t have = 0;
  while (have < job->input.size()) {
    long got = dos::ReadHandle(h.get(), job->input.data() + have, job->input.size() - have);
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  job->input.resize(have);
  return kFlipOk;
}

// Runs a read on the program's thread for a page further on than the one
// being written: a disk error refused now must not abort the pages before
// it, so its mark on AbortFlag is kept with the page until its turn.
template <typename Read>
void ReadAhead(PageJob* job, Read read) {
  const unsigned char before = AbortFlag;
  job->result = read();
  job->abort_after = AbortFlag;
  AbortFlag = before;
}

// Asks the keyboard once for each line of a page: true when the user
// aborts.
bool AbortedOverLines(int lines) {
  for (int i = 0; i < lines; ++i) {
    AbortFlag |= static_cast<unsigned char>(ChkAbort());
    if (AbortFlag) return true;
  }
  return AbortFlag != 0;
}

// Writes a page file made in memory: its header first, then its lines
// and end mark. The results those writes would give through the page-file
// record: 4 when the header cannot be written, 6 (the part written stays)
// when the rest cannot, 15 (the file removed) for an abort.
int WritePageFile(const std::string& name, const PageJob& job) {
  int h = phcreathead(name, std::span<const unsigned char>(job.output.data(), kCfxHeadSize));
  if (!h) return kFlipOpenOutput;
  if (AbortedOverLines(job.lines)) {
    (void)phclose(h);
    dos::DeleteFile(name);
    return kFlipInterrupted;
  }
  const size_t rest = job.output.size() - kCfxHeadSize;
  int rc = phwrite(h, job.output.data() + kCfxHeadSize, rest) == rest ? kFlipOk : kFlipWrite;
  if (phclose(h) != 0) rc = kFlipWrite;
  return rc;
}

// Removes the temporary file when the conversion ends, whichever way, if
// a page went through it. The handles on it are closed by then.
struct TempFileRemover {
  bool used = false;
  ~TempFileRemover() {
    if (used) dos::DeleteFile(kTempFile);
  }
};

// Converts a DCX page too large for memory through the temporary file.
int ConvertDcxPageViaTemp(int dcx, const PageJob& job, const std::string& name,
                          TempFileRemover* temp) {
  temp->used = true;
  dos::UniqueHandle file(
      dos::OpenHandle(kTempFile, dos::kOpenReadWrite | dos::kOpenCreate | dos::kOpenTruncate));
  if (!file.valid()) return kFlipOpenOutput;
  int rc = CopyDcxPage(dcx, job.page, file.get());
  if (file.reset() != 0 && rc == kFlipOk) rc = kFlipWrite;
  if (rc != kFlipOk) return rc;
  return Pcx2CfxFile(kTempFile, name, isfine);
}

// Runs a conversion: memory running out (the page buffers, the read-ahead)
// is result 2, never an exception leaving the program or a worker thread.
template <typename Convert>
int ConvertGuarded(Convert convert) {
  try {
    return convert();
  } catch (const std::bad_alloc&) {
    return kFlipNoMemory;
  } catch (const std::length_error&) {
    return kFlipNoMemory;
  }
}

int ConverterThreads(int pages) {
  return worker_threads >= 0 ? std::min(worker_threads, 16) : PageWorkerThreads(pages);
}

}  // namespace

void SetPageMemoryLimitForTest(size_t bytes) {
  page_memory_limit = bytes > 0 ? bytes : kPageMemoryLimit;
}

void SetWorkerThreadsForTest(int threads) { worker_threads = threads; }

int Dcx2Cfx() {
  infile = in_drive + in_dir + in_fname + in_ext;
  if (!cpy_buf || cpy_buf_len == 0) return kFlipNoMemory;
  const int handle = phopen(infile, kPhRead);
  if (!handle) return kFlipOpenInput;
  dos::UniqueHandle dcx(handle);
  // A file shorter than the table leaves the rest of it 0.
  if (ReadDcxTable(dcx.get(), &dcx_hdr) < 0) return kFlipRead;
  if (!DcxHasMagic(dcx_hdr)) return kFlipOpenInput;
  // Page 1000 would have no name: such a table is refused before any page
  // file is made.
  const int pages = DcxPageCount(dcx_hdr);
  if (pages > kMaxPageNumber) return kFlipConversion;
  const int64_t size = dos::HandleLength(dcx.get());
  if (size < 0) return kFlipRead;

  TempFileRemover temp;
  const int resolution = isfine;
  // The jobs outlive the workers, which may still hold one.
  PageJobs jobs;
  PageWorkers workers(ConverterThreads(pages));
  int next = 1;  // the next page to read
  bool reading = true;
  int rc = kFlipOk;
  while (rc == kFlipOk && (!jobs.empty() || (reading && next <= pages))) {
    while (reading && next <= pages && jobs.RoomForAnother(workers.threads())) {
      std::unique_ptr<PageJob> job = jobs.Fresh();
      job->number = next++;
      // Each page is read at its own table offset; a page that starts
      // inside the table, past the end, or not after the page before it,
      // is damaged.
      if (DcxPageExtent(dcx_hdr, job->number, size, &job->page) != DcxPageCheck::kOk) {
        job->result = kFlipConversion;
      } else if (job->page.length > page_memory_limit) {
        job->via_temp = true;
      } else {
        ReadAhead(job.get(), [&] { return ReadDcxPage(dcx.get(), job->page, &job->input); });
      }
      job->held = job->result == kFlipOk && !job->via_temp ? job->input.size() : 0;
      if (job->result != kFlipOk) {
        reading = false;  // the run ends at this page
      } else if (!job->via_temp) {
        PageJob* j = job.get();
        j->ticket = workers.Post([j, resolution] {
          j->result = ConvertGuarded(
              [&] { return PcxPageToCfx(j->input, resolution, &j->output, &j->lines); });
        });
      }
      jobs.push_back(std::move(job));
    }
    PageJob& job = jobs.front();
    if (job.ticket) workers.Wait(job.ticket);
    AbortFlag |= job.abort_after;
    const std::string name = PageFileName(out_drive, out_dir, out_fname, job.number);
    if (dos::StopRequested()) {
      rc = kFlipInterrupted;  // the pages before stay; this one is not begun
    } else if (job.result != kFlipOk) {
      rc = job.result;
    } else if (job.via_temp) {
      rc = ConvertDcxPageViaTemp(dcx.get(), job, name, &temp);
    } else {
      rc = WritePageFile(name, job);
    }
    jobs.Done();
  }
  // A stop after the last page still ends the run as stopped.
  if (rc == kFlipOk && dos::StopRequested()) rc = kFlipInterrupted;
  return rc;
}

namespace {

// Appends a PCX page made in memory to the DCX as page k: kFlipOk, or
// kFlipWrite with the DCX cut back to where the page began.
int AppendPcxPage(int dcx, int k, const std::vector<unsigned char>& pcx, uint64_t* offset) {
  // Offsets are 32 bits: a file that would outgrow them is not written on.
  if (*offset + pcx.size() > UINT32_MAX) return kFlipWrite;
  if (dos::WriteHandle(dcx, pcx.data(), pcx.size()) != static_cast<long>(pcx.size())) {
    dos::TruncateHandle(dcx, static_cast<int64_t>(*offset));
    dos::SeekHandle(dcx, static_cast<int64_t>(*offset), SEEK_SET);
    return kFlipWrite;
  }
  dcx_hdr[static_cast<size_t>(k)] = static_cast<uint32_t>(*offset);
  *offset += pcx.size();
  return kFlipOk;
}

// A page that ends the set, whatever the reason: not a failure of the run.
constexpr int kSetEnds = -1;

// Converts a page file too large for memory through the temporary file
// and appends it to the DCX as page k: kFlipOk; kSetEnds when the page
// cannot be converted; kFlipOpenOutput, kFlipRead or kFlipWrite when the
// temporary file cannot be read back or the DCX cannot be written.
int AppendPageViaTemp(int dcx, int k, const std::string& name, uint64_t* offset,
                      TempFileRemover* temp) {
  temp->used = true;
  if (Cfx2PcxFile(name, kTempFile, isfine) != kFlipOk) return kSetEnds;
  int rc = kFlipOk;
  dos::UniqueHandle pcx(dos::OpenHandle(kTempFile, dos::kOpenRead));
  if (!pcx.valid()) return kFlipOpenOutput;
  const uint64_t start = *offset;
  for (;;) {
    long got = dos::ReadHandle(pcx.get(), cpy_buf, cpy_buf_len);
    if (got < 0) {
      rc = kFlipRead;
      break;
    }
    if (got == 0) break;
    if (*offset + static_cast<uint64_t>(got) > UINT32_MAX ||
        dos::WriteHandle(dcx, cpy_buf, static_cast<size_t>(got)) != got) {
      rc = kFlipWrite;
      break;
    }
    *offset += static_cast<uint64_t>(got);
  }
  if (rc != kFlipOk) {
    // The table names only whole pages, and the last one runs to the end.
    dos::TruncateHandle(dcx, static_cast<int64_t>(start));
    dos::SeekHandle(dcx, static_cast<int64_t>(start), SEEK_SET);
    *offset = start;
    return rc;
  }
  dcx_hdr[static_cast<size_t>(k)] = static_cast<uint32_t>(start);
  return kFlipOk;
}

}  // namespace

int Cfx2Dcx() {
  if (!cpy_buf || cpy_buf_len == 0) return kFlipNoMemory;
  int start = 0;
  if (!file_exists(PageFileName(in_drive, in_dir, in_fname, 0))) {
    start = 1;
    if (!file_exists(PageFileName(in_drive, in_dir, in_fname, 1))) return kFlipOpenInput;
  }
  outfile = out_drive + out_dir + out_fname + ".dcx";
  dos::UniqueHandle dcx(
      dos::OpenHandle(outfile, dos::kOpenReadWrite | dos::kOpenCreate | dos::kOpenTruncate));
  if (!dcx.valid()) return kFlipOpenOutput;
  // The table goes first as a placeholder and is rewritten at the end.
  dcx_hdr.fill(0);
  std::array<unsigned char, kDcxHeadSize> head{};
  if (dos::WriteHandle(dcx.get(), head.data(), head.size()) != static_cast<long>(head.size()))
    return kFlipWrite;
  uint64_t offset = kDcxHeadSize;
  dcx_hdr[0] = kDcxMagic;

  TempFileRemover temp;
  int rc = kFlipOk;
  {
    // The jobs outlive the workers, which may still hold one.
    PageJobs jobs;
    PageWorkers workers(ConverterThreads(kMaxPageNumber));
    // The table keeps a 0 entry, and numbers past .999 have no name.
    int next_k = 1, next_n = start;
    bool reading = true;
    while (!jobs.empty() || reading) {
      while (reading && next_k < kDcxTableEntries && next_n <= kMaxPageNumber &&
             jobs.RoomForAnother(workers.threads())) {
        std::unique_ptr<PageJob> job = jobs.Fresh();
        job->number = next_n++;
        ++next_k;
        const std::string name = PageFileName(in_drive, in_dir, in_fname, job->number);
        ReadAhead(job.get(), [&] { return ReadPageFile(name, job.get()); });
        job->held = job->result == kFlipOk && !job->via_temp ? job->input.size() : 0;
        if (job->result != kFlipOk || job->abort_after) {
          reading = false;  // the set ends at this page
        } else if (!job->via_temp) {
          PageJob* j = job.get();
          j->ticket = workers.Post([j] {
            j->result =
                ConvertGuarded([&] { return CfxPageToPcx(j->input, &j->output, &j->lines); });
          });
        }
        jobs.push_back(std::move(job));
      }
      if (next_k >= kDcxTableEntries || next_n > kMaxPageNumber) reading = false;
      if (jobs.empty()) break;
      PageJob& job = jobs.front();
      if (job.ticket) workers.Wait(job.ticket);
      AbortFlag |= job.abort_after;
      const int k = next_k - static_cast<int>(jobs.size());
      // A page that cannot be converted, for whatever reason (no such page
      // file, one that is not valid, an abort), ends the set.
      int page_rc = kSetEnds;
      if (job.result == kFlipOk && !AbortFlag && !dos::StopRequested()) {
        if (job.via_temp) {
          page_rc = AppendPageViaTemp(
              dcx.get(), k, PageFileName(in_drive, in_dir, in_fname, job.number), &offset, &temp);
        } else if (!AbortedOverLines(job.lines)) {
          page_rc = AppendPcxPage(dcx.get(), k, job.output, &offset);
        }
      }
      jobs.Done();
      if (page_rc != kFlipOk) {
        if (page_rc != kSetEnds) rc = page_rc;
        break;
      }
    }
  }
  // A stop signal leaves no DCX: a caller must not take a set cut short
  // for the whole fax.
  if (dos::StopRequested()) {
    dcx.reset();
    dos::DeleteFile(outfile);
    return kFlipInterrupted;
  }
  std::array<unsigned char, kDcxHeadSize> table;
  EncodeDcxTable(dcx_hdr, table);
  if (dos::SeekHandle(dcx.get(), 0, SEEK_SET) != 0 ||
      dos::WriteHandle(dcx.get(), table.data(), table.size()) != static_cast<long>(table.size())) {
    if (rc == kFlipOk) rc = kFlipWrite;
  }
  if (dcx.reset() != 0 && rc == kFlipOk) rc = kFlipWrite;
  return rc;
}

int RunFlipset(int argc, const char* const* argv) {
  if (argc != 3) {
    PrintUsage();
    return kFlipUsage;
  }
  // A fixed copy buffer in place of whatever the heap has left.
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kCopyBufferSize]);
  if (!buffer) return kFlipNoMemory;
  cpy_buf = buffer.get();
  cpy_buf_len = kCopyBufferSize;
  key_check_countdown = 0;
  // Ctrl-C, SIGTERM and SIGHUP stop the run as ESC does in DCX to CFAX,
  // in both directions: nothing half-made is left behind.
  dos::StopSignalCatcher stop_signals;
  dos::CritHandler previous = dos::SetCriticalErrorHandler(CritErrHandler);
  SplitArguments(argv[1], argv[2]);
  int rc;
  switch (ChooseDirection()) {
    case Direction::kDcxToCfax:
      rc = ConvertGuarded(Dcx2Cfx);
      break;
    case Direction::kCfaxToDcx:
      rc = ConvertGuarded(Cfx2Dcx);
      break;
    default:
      PrintUsage();
      rc = kFlipBadExtensions;
      break;
  }
  dos::SetCriticalErrorHandler(previous);
  cpy_buf = nullptr;
  cpy_buf_len = 0;
  return rc;
}

}  // namespace flipset
