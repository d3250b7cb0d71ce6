// FLIPSET's conversions, console texts, abort key and disk-error prompt.
#include "flipset/converter.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "dos/dospath.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "dos/keyboard.h"
#include "flipset/cfax_file.h"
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

// Removes the temporary file when the conversion ends, whichever way. The
// handles on it live inside the page loop, so they are closed by then.
struct TempFileRemover {
  ~TempFileRemover() { dos::DeleteFile(kTempFile); }
};

// The bits per pixel a PCX header gives, read on its own: -1 when the
// file has no header. A page of more than one bit is refused as such, also
// when the rest of its header is not one the reader takes.
int PcxPixBits(std::string_view name) {
  std::array<unsigned char, kPcxHeadSize> head;
  int h = phopenhead(name, kPhRead, head);
  if (!h) return -1;
  phclose(h);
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

void errexit(int code, const char* format, ...) {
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
  std::exit(ExitCode(code));
}

void PrintUsage() {
  for (const char* line : kUsageText) std::fputs(line, stdout);
  std::fflush(stdout);
}

int GetFreshKey() { return dos::GetFreshKey(); }

int ChkAbort() {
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
  // The key that interrupted is thrown away with any others typed.
  if (GetFreshKey() == dos::kKeyEscape) {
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

int Pcx2CfxFile(std::string_view pcxname, std::string_view cfxname, int resolution) {
  pcxfile pcx{};
  pcx.wbuffer = inbuff.data();
  pcx.wbufsize = static_cast<int>(inbuff.size());
  if (!OpenPCXFile(&pcx, pcxname, kPcxRead)) {
    const int bits = PcxPixBits(pcxname);
    return bits >= 0 && bits != 1 ? kFlipConversion : kFlipOpenInput;
  }
  // Only a one-bit page is a fax page: more bits per pixel are refused
  // before anything else about the page is looked at, and so is a header
  // whose window or line layout holds no pixels.
  const pcxfhead& head = pcx.header;
  const int width = PcxWidth(head);
  if (head.pixbits != 1 || width <= 0 || head.planes == 0 || head.linelen <= 0) {
    ClosePCXFile(&pcx);
    return kFlipConversion;
  }
  // The row is as wide as the page says; the page file takes its leftmost
  // 1728 pixels (a narrower row is padded white).
  const int widthbytes = RowBytes(1, width);
  std::unique_ptr<unsigned char[]> row(new (std::nothrow) unsigned char[widthbytes]);
  if (!row) {
    ClosePCXFile(&pcx);
    return kFlipNoMemory;
  }
  cfxfile cfx{};
  cfx.wbuffer = outbuff.data();
  cfx.wbufsize = static_cast<int>(outbuff.size());
  cfx.header.resolution = static_cast<uint8_t>(resolution);
  if (!OpenCFXFile(&cfx, cfxname, kCfxCreate)) {
    ClosePCXFile(&pcx);
    return kFlipOpenOutput;
  }
  pixmap pm{width, 1, widthbytes, 1, 1,
            std::span<unsigned char>(row.get(), static_cast<size_t>(widthbytes))};

  // The page holds as many lines as its header counts: writers put a
  // 256-colour palette after the last line, one-bit pages included, and
  // that is no image data. A header that counts no lines is read while its
  // data lasts.
  const int height = PcxHeight(head);
  int rc = kFlipOk;
  for (int lines = 0; (height <= 0 || lines < height) && ReadPCXLines(&pcx, pm) == 1; ++lines) {
    if (WriteCFXLines(&cfx, pm) != 1) {
      rc = kFlipWrite;
      break;
    }
    AbortFlag |= static_cast<unsigned char>(ChkAbort());
    if (AbortFlag) break;
  }
  const bool aborted = AbortFlag != 0;
  // Lines are written in blocks: the last of them reach the file at close.
  const bool closed = CloseCFXFile(&cfx) == 0;
  ClosePCXFile(&pcx);
  if (rc == kFlipWrite) return rc;  // the part written stays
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
  pcx.header.winminx = 0;
  pcx.header.winminy = 0;
  pcx.header.winmaxx = kFaxLinePixels - 1;
  pcx.header.horires = 204;
  pcx.header.vertres = 196;
  if (!OpenPCXFile(&pcx, pcxname, kPcxCreate)) {
    CloseCFXFile(&cfx);
    return kFlipOpenOutput;
  }
  std::array<unsigned char, kFaxLineBytes> row{};
  pixmap pm{kFaxLinePixels, 1, kFaxLineBytes, 1, 1, row};
  // Every page comes out at 196 lines per inch: a standard page's lines
  // are written twice (encoded once).
  const int copies = cfx.header.resolution == kCfxStandard ? 2 : 1;

  int rc = kFlipOk;
  while (ReadCFXLines(&cfx, pm) == 1) {
    // A page longer than a PCX header can count ends there.
    if (pcx.lineno + copies > kPcxMaxLines) break;
    if (WritePCXLineCopies(&pcx, pm, copies) != 1) {
      rc = kFlipWrite;
      break;
    }
    AbortFlag |= static_cast<unsigned char>(ChkAbort());
    if (AbortFlag) break;
  }
  const bool aborted = AbortFlag != 0;
  const bool closed = ClosePCXFile(&pcx) == 0;
  CloseCFXFile(&cfx);
  if (rc == kFlipWrite) return rc;
  if (aborted) {
    dos::DeleteFile(pcxname);
    return kFlipInterrupted;
  }
  return closed ? kFlipOk : kFlipWrite;
}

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

  TempFileRemover remove_temp;
  int rc = kFlipOk;
  for (int k = 1; k <= pages && rc == kFlipOk; ++k) {
    // Each page is read at its own table offset; a page that starts inside
    // the table, past the end, or not after the page before it, is damaged.
    DcxPage page;
    if (DcxPageExtent(dcx_hdr, k, size, &page) != DcxPageCheck::kOk) {
      rc = kFlipConversion;
      break;
    }
    dos::UniqueHandle temp(
        dos::OpenHandle(kTempFile, dos::kOpenReadWrite | dos::kOpenCreate | dos::kOpenTruncate));
    if (!temp.valid()) {
      rc = kFlipOpenOutput;
      break;
    }
    rc = CopyDcxPage(dcx.get(), page, temp.get());
    if (temp.reset() != 0 && rc == kFlipOk) rc = kFlipWrite;
    if (rc != kFlipOk) break;
    rc = Pcx2CfxFile(kTempFile, PageFileName(out_drive, out_dir, out_fname, k), isfine);
  }
  dcx.reset();
  return rc;
}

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

  TempFileRemover remove_temp;
  int rc = kFlipOk;
  // The table keeps a 0 entry, and numbers past .999 have no name.
  for (int k = 1, n = start; k < kDcxTableEntries && n <= kMaxPageNumber; ++k, ++n) {
    // A page that cannot be converted, for whatever reason, ends the set.
    if (Cfx2PcxFile(PageFileName(in_drive, in_dir, in_fname, n), kTempFile, isfine) != kFlipOk)
      break;
    dos::UniqueHandle pcx(dos::OpenHandle(kTempFile, dos::kOpenRead));
    if (!pcx.valid()) {
      rc = kFlipOpenOutput;
      break;
    }
    dcx_hdr[static_cast<size_t>(k)] = static_cast<uint32_t>(offset);
    for (;;) {
      long got = dos::ReadHandle(pcx.get(), cpy_buf, cpy_buf_len);
      if (got < 0) {
        rc = kFlipRead;
        break;
      }
      if (got == 0) break;
      // Offsets are 32 bits: a file that would outgrow them is not written on.
      if (offset + static_cast<uint64_t>(got) > UINT32_MAX ||
          dos::WriteHandle(dcx.get(), cpy_buf, static_cast<size_t>(got)) != got) {
        rc = kFlipWrite;
        break;
      }
      offset += static_cast<uint64_t>(got);
    }
    pcx.reset();
    if (rc != kFlipOk) {
      dcx_hdr[static_cast<size_t>(k)] = 0;  // the table names only whole pages
      break;
    }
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
  dos::CritHandler previous = dos::SetCriticalErrorHandler(CritErrHandler);
  SplitArguments(argv[1], argv[2]);
  int rc;
  switch (ChooseDirection()) {
    case Direction::kDcxToCfax:
      rc = Dcx2Cfx();
      break;
    case Direction::kCfaxToDcx:
      rc = Cfx2Dcx();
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
