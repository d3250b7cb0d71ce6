// FLIPSET: converts a DCX file into a CFAX file set and back.
//
//   flipset <infile>.dcx <outfile>     DCX pages -> <outfile>.001, .002, ...
//   flipset <infile> <outfile>.dcx     <infile>.000 or .001, ... -> one DCX
//
// Every run ends with one result code of ErrTbl: its message on a new line
// and its exit code. Pages are read whole, converted in memory by worker
// threads, and written in page order by the program's thread, which alone
// touches files, the keyboard and the program-wide state; a page too large
// for memory passes through the temporary PCX file "lkshajdm.pcx" in the
// current directory, which is removed before the run ends. The user can
// interrupt with any key and abort with ESC; disk errors are put to the
// user, who may retry them. Ctrl-C, SIGTERM and SIGHUP stop a run in
// either direction with result 15: the page files finished stay, the page
// file or the DCX being written is removed, and so is the temporary file.
#ifndef FAXGATE_FLIPSET_CONVERTER_H_
#define FAXGATE_FLIPSET_CONVERTER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/criterr.h"
#include "flipset/dcx_format.h"

namespace flipset {

// Result codes: indexes of ErrTbl.
enum FlipResult : int {
  kFlipOk = 0,
  kFlipUsage = 1,  // wrong number of arguments
  kFlipNoMemory = 2,
  kFlipOpenInput = 3,
  kFlipOpenOutput = 4,
  kFlipRead = 5,
  kFlipWrite = 6,
  kFlipBadExtensions = 7,  // the extensions fit neither direction
  kFlipConversion = 14,
  kFlipInterrupted = 15,
};

struct ErrStruc {
  int16_t retcode;      // process exit code
  const char* message;  // "" for none
};
inline constexpr int kErrTblSize = 16;
extern const std::array<ErrStruc, kErrTblSize> ErrTbl;

// The usage text, printed as these strings in order.
extern const std::array<const char*, 9> kUsageText;

// The temporary PCX page, relative to the current directory: a page too
// large to be converted in memory goes through it (and it is removed at the
// end of a run that made it).
inline constexpr char kTempFile[] = "lkshajdm.pcx";

// The last page number a three-digit extension can name.
inline constexpr int kMaxPageNumber = 999;

// Pages move through the temporary file in chunks of this size. The copy
// buffer is fixed: a page copy is as fast with it as with any larger one.
inline constexpr size_t kCopyBufferSize = 256 * 1024;

// Size of each of the two I/O buffers handed to the page-file and PCX
// records: lines are read and written through them in blocks this large.
inline constexpr int kIoBufferSize = 64 * 1024;

// Program-wide state.
extern std::string infile, outfile;
extern std::string in_drive, in_dir, in_fname, in_ext;
extern std::string out_drive, out_dir, out_fname, out_ext;
extern DcxTable dcx_hdr;
extern unsigned char* cpy_buf;
extern size_t cpy_buf_len;
// Resolution given to every page file created: standard.
extern int16_t isfine;
// Set by an ESC abort or a refused disk-error retry; never cleared.
extern unsigned char AbortFlag;

// "\r\n" and the printf-formatted text on standard output; the text's length.
int printmsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints the text (the code's table message when format is null) with
// printmsg and returns the code's exit code, for main to end the program
// with.
[[nodiscard]] int errexit(int code, const char* format = nullptr, ...)
    __attribute__((format(printf, 2, 3)));

// The exit code of a result code (unknown codes: that of result 14).
[[nodiscard]] int ExitCode(int code);

// The usage text on standard output.
void PrintUsage();

// ChkAbort looks for a waiting key at the first line of a run and then
// once in this many lines.
inline constexpr int kKeyCheckLines = 64;

// Once per converted line: 1 when the user aborts or a stop signal came. A
// waiting key brings up the prompt; ESC aborts, any other key continues.
[[nodiscard]] int ChkAbort();

// The critical-error handler: asks the user to retry. N or ESC (and no
// answer at all, as without a terminal) sets AbortFlag and fails the call.
[[nodiscard]] dos::CritAction CritErrHandler(const dos::CritError& error);

// Discards typed keys, then waits for one and returns it unechoed; -1 when
// no key can come (no terminal).
[[nodiscard]] int GetFreshKey();

// True when the file can be opened for reading.
[[nodiscard]] bool file_exists(std::string_view name);

// Splits the two arguments into the program's path parts.
void SplitArguments(std::string_view in, std::string_view out);

enum class Direction { kNone, kDcxToCfax, kCfaxToDcx };
// The direction the split arguments ask for.
[[nodiscard]] Direction ChooseDirection();

// "<drive><dir><name>.NNN": the page file of number n.
[[nodiscard]] std::string PageFileName(std::string_view drive, std::string_view dir, std::string_view fname,
                         int n);

// The conversions; each returns a result code.
[[nodiscard]] int Dcx2Cfx();
[[nodiscard]] int Cfx2Dcx();
[[nodiscard]] int Pcx2CfxFile(std::string_view pcxname, std::string_view cfxname, int resolution);
[[nodiscard]] int Cfx2PcxFile(std::string_view cfxname, std::string_view pcxname, int resolution);

// The same two page conversions in memory, as the worker threads run them:
// a whole PCX page (header and data) into the bytes of a page file of that
// resolution, and a whole page file into the bytes of a PCX page. *lines
// counts the lines converted (those of the PCX page; those of the page
// file). The result codes are those of the file conversions (2 when memory
// runs out), and the bytes made are those the file conversions write. They
// touch no file and no program-wide state, the keyboard included.
[[nodiscard]] int PcxPageToCfx(std::span<const unsigned char> page, int resolution,
                 std::vector<unsigned char>* out, int* lines);
[[nodiscard]] int CfxPageToPcx(std::span<const unsigned char> page, std::vector<unsigned char>* out, int* lines);

// Pages larger than this (a DCX page, a page file) are converted a buffer
// at a time through the temporary file, instead of whole in memory.
inline constexpr size_t kPageMemoryLimit = 4 << 20;
// Pages read ahead of the one being written hold at most this much input.
inline constexpr size_t kPagesInFlightBytes = 16 << 20;

// Test seams: the size limit above (0 restores it), and the count of
// worker threads (-1: as the machine allows; 0: pages are converted on the
// program's own thread).
void SetPageMemoryLimitForTest(size_t bytes);
void SetWorkerThreadsForTest(int threads);

// The whole run but its last message: checks the arguments, prepares,
// converts, and returns the result code for errexit.
[[nodiscard]] int RunFlipset(int argc, const char* const* argv);

}  // namespace flipset

#endif  // FAXGATE_FLIPSET_CONVERTER_H_
