/*
 * Turns an attachment into what a fax job can use in one of three ways: a plain copy for some
 * text, one run of an outside converter, or, for a DCX file, a split into PCX pages with a
 * converter run for each. ConvertAttachment chooses by the kind KindOfFile reads from the
 * extension. ConversionOf maps kind, font and mode to a program with its options, and
 * RunConversion adds the two paths and starts it. The DCX steps are tied together only by file
 * names, which PageFileName derives from the target and the page number.
 */
#include "gammalink/attachment_conversion.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "dos/dospath.h"
#include "dos/fileops.h"
#include "dos/stream.h"
#include "gammalink/child_runner.h"
#include "gammalink/dcx_writer.h"
#include "gammalink/toolset.h"
#include "flipset/dcx_format.h"
#include "lib/console.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::gammalink {

namespace {

struct ExtensionKind {
  const char* extension;
  FileKind kind;
};

// Extensions carry their dot, to compare equal to the extension part SplitPath gives. Text has no
// entry, being the answer when nothing here matches.
constexpr ExtensionKind kKinds[] = {
    {".PCL", FileKind::kPcl},      {".CUT", FileKind::kHalo},           {".DCX", FileKind::kDcx},
    {".TIF", FileKind::kTiff},     {".MTF", FileKind::kMacTiff},        {".PCX", FileKind::kPcx},
    {".RSS", FileKind::kRasterStandard}, {".RSF", FileKind::kRasterFine}, {".FAX", FileKind::kBoardFax},
    {".PS", FileKind::kPostScript}, {".EPN", FileKind::kEpson},         {".PRP", FileKind::kAutoCad},
    {".PLT", FileKind::kHpgl},
};

// args holds options only; RunConversion appends the paths. message is a printf format that must
// take exactly two strings, source then target.
struct Conversion {
  const char* program;
  std::vector<std::string> args;
  const char* message;
};

// Used for single PCX files and for pages taken out of a DCX file, so both are converted alike.
std::vector<std::string> PcxArgs(int font) {
  if (font == kLogoFont) return {"-b1", "-y2", "-f0", "-v2"};
  return {"-b1", "-f0", "-v2"};
}

Conversion ConversionOf(FileKind kind, int font, int mode) {
  switch (kind) {
    // Options build up in order: font 1 in mode 0 starts -e1 -c0 -i8 -n88 -x3 -v1 -f0. The logo
    // font's options come last, so its -n0 follows the -n already given by the branch above.
    case FileKind::kText: {
      std::vector<std::string> a = {"-e1", "-c0"};
      if (font == 1) {
        a.insert(a.end(), {"-i8", "-n88", "-x3"});
      } else {
        a.insert(a.end(), {"-i6", "-n66", "-x2"});
      }
      a.push_back(mode == 0 ? "-v1" : "-v0");
      a.push_back("-f0");
      if (font == kLogoFont) a.insert(a.end(), {"-n0", "-t1", "-b1"});
      return {kFaxwProgram, a, "Converting text file %s into %s"};
    }
    case FileKind::kHalo:
      return {kFaxcProgram, {"-d1", "-f0"}, "Converting Halo file %s into %s"};
    case FileKind::kPcx:
      return {kFaxcProgram, PcxArgs(font), "Converting PCX file %s into %s"};
    case FileKind::kTiff:
      return {kFaxcProgram, {"-t1", "-f0"}, "Converting TIFF file %s into %s"};
    case FileKind::kBoardFax:
      return {kFaxcProgram, {"-e", "-s1", "-f0"}, "Cleaning up fax file %s into %s"};
    case FileKind::kRasterStandard:
      return {kFaxcProgram, {"-r1", "-f0"},
              "Converting Raster file %s into %s at standard reolution"};
    case FileKind::kRasterFine:
      return {kFaxcProgram, {"-r1", "-v2", "-f0"},
              "Converting Raster file %s into %s at fine resolution"};
    case FileKind::kMacTiff:
      return {kFaxcProgram, {"-n1"}, "Converting MacTiff file %s into %s"};
    case FileKind::kPostScript:
      return {kFaxpsProgram, {"-p0", "-q1"}, "Converting Postscript file %s into %s"};
    case FileKind::kEpson:
      return {kFaxeProgram, {}, "Converting Epson file %s into %s"};
    case FileKind::kAutoCad:
      return {kFaxaProgram, {"-l0", "-r215"}, "Converting AutoCad file %s into %s"};
    case FileKind::kHpgl:
      return {kFaxvProgram, {"-l0", "-r215", "-s1", "-wA"}, "Converting HPGL file %s into %s"};
    case FileKind::kPcl:
      return {kFaxpclProgram, {mode == 0 ? "-v1" : "-v0", "-d0"}, "Converting PCL file %s into %s"};
    // ConvertAttachment sends DCX files to ConvertDcx before asking for a conversion; the case is
    // here so that the switch names the kind, and it would get the PCX conversion below.
    case FileKind::kDcx:
      break;
  }
  return {kFaxcProgram, PcxArgs(font), "Converting PCX file %s into %s"};
}

int RunConversion(const Conversion& c, const std::string& source, const std::string& target) {
  ShowMessagef(c.message, source.c_str(), target.c_str());
  // Works on a copy, as c is const. The converters get their options first, then the source, then
  // the target.
  std::vector<std::string> args = c.args;
  args.push_back(source);
  args.push_back(target);
  return RunProgram(c.program, args);
}

// The plain copy the board sends as text. A mail user's "@/" would make the
// board fetch and send any file of this PC, so it is written "@ /".
int CopyUserText(const std::string& from, const std::string& to) {
  dos::StreamPtr in = dos::Stream::Open(from, "rb");
  if (!in) return kFileCopyFailed;
  dos::StreamPtr out = dos::Stream::Open(to, "wb");
  if (!out) return kFileCopyFailed;
  bool ok = true;
  // Kept outside the read loop, so an '@' that ends one block still counts for a '/' that starts
  // the next.
  bool after_at = false;  // the last byte written was '@'
  char buf[kCopyBlockSize];
  size_t n;
  while (ok && (n = in->Read(buf, sizeof buf)) > 0) {
    std::string block;
    // Each added space needs an '@' and a '/', so a block grows by about half at worst: "@/@/"
    // goes from 4 bytes to 6. The string can still grow past this.
    block.reserve(n + n / 2);
    for (size_t i = 0; i < n; ++i) {
      // "a@/b" becomes "a@ /b", while "a/b" and "@ /" stay as they are.
      if (buf[i] == '/' && after_at) block += ' ';
      block += buf[i];
      after_at = buf[i] == '@';
    }
    ok = out->Write(block) == block.size();
  }
  // Read gives 0 at the end and on an error alike, so the loop's end alone does not prove the
  // whole file was copied.
  if (in->error()) ok = false;
  // Closing can still fail on buffered output, so it counts towards the result.
  if (out->Close() != 0) ok = false;
  if (!ok) return kFileCopyFailed;
  std::time_t stamp;
  // Carrying over the file time is a bonus: failing to get or set it does not fail the copy.
  if (dos::GetFileTime(from, &stamp) == 0) dos::SetFileTime(to, stamp);
  return 0;
}

int ConvertDcx(const std::string& source, const std::string& target, int font) {
  // All pages are extracted before the first is converted, so a damaged DCX file fails before any
  // converter runs. The PCX files are left in place.
  int pages = ExtractDcxPages(source, target);
  if (pages < 0) {
    ShowMessagef("ERROR: Extracting PCX files from %s", source.c_str());
    return -1;
  }
  // The job would name a page that was never made.
  if (pages == 0) {
    ShowMessagef("ERROR: No pages in DCX file %s", source.c_str());
    return -1;
  }
  // Numbers from 1 with the same target as ExtractDcxPages; the PCX names match only while both do
  // so.
  for (int i = 1; i <= pages; ++i) {
    std::string pcx = PageFileName(target, i, ".PCX");
    std::string page = PageFileName(target, i, ".TIF");
    // A page that fails would be missing from the fax: stop there.
    int status = RunConversion({kFaxcProgram, PcxArgs(font), "Converting PCX file %s into %s"}, pcx, page);
    if (status != 0) return status;
  }
  return 0;
}

// Copies length bytes from in to a new file; false on any short read or
// write.
bool CopyPage(dos::Stream& in, uint32_t length, const std::string& name) {
  dos::StreamPtr out = dos::Stream::Open(name, "wb");
  if (!out) return false;
  std::vector<unsigned char> buf(kDcxCopyBlock);
  bool ok = true;
  // The remainder first, then the full blocks.
  size_t chunk = length % kDcxCopyBlock;
  uint32_t left = length;
  while (ok && left > 0) {
    // True only on the first pass, when length is an exact multiple of the block. For two blocks
    // and 5 bytes the chunks are 5, block, block, so left comes down to exactly 0. A length of 0
    // skips the loop and makes an empty file.
    if (chunk == 0) chunk = kDcxCopyBlock;
    ok = in.Read(buf.data(), chunk) == chunk && out->Write(buf.data(), chunk) == chunk;
    left -= static_cast<uint32_t>(chunk);
    chunk = kDcxCopyBlock;
  }
  if (out->Close() != 0) ok = false;
  return ok;
}

}  // namespace

FileKind KindOfFile(std::string_view path) {
  dos::PathParts parts;
  dos::SplitPath(path, &parts);
  // Only the extension counts, in either case; the contents are never looked at.
  for (const ExtensionKind& k : kKinds) {
    if (EqualsIgnoreCase(parts.ext, k.extension)) return k.kind;
  }
  return FileKind::kText;
}

std::string PageFileName(std::string_view target, int page, std::string_view extension) {
  dos::PathParts parts;
  dos::SplitPath(target, &parts);
  // The page number takes the place of the name's last three characters: JOB12345 with page 2
  // gives JOB12002. A name shorter than three characters is replaced whole, so AB gives 002.
  size_t keep = parts.name.size() >= 3 ? parts.name.size() - 3 : 0;
  parts.name = parts.name.substr(0, keep) + FormatText("%03d", page);
  parts.ext = std::string(extension);
  return dos::MergePath(parts);
}

int ExtractDcxPages(std::string_view dcx, std::string_view target) {
  const std::string path(dcx);
  dos::StreamPtr in = dos::Stream::Open(path, "rb");
  if (!in) return -1;
  int64_t size = in->Length();
  if (size < 0) return -1;
  // The table is read whole: it may run to the cap's end mark.
  std::vector<unsigned char> head(static_cast<size_t>(
      std::min<int64_t>(size, flipset::DcxCompactTableSize(kMaxDcxReaderPages))));
  // The buffer was sized to be no longer than the file, so a short read here is a real failure
  // even for a tiny file.
  if (in->Read(head.data(), head.size()) != head.size()) return -1;
  std::vector<uint32_t> offsets;
  if (flipset::DecodeCompactDcxTable(head, size, kMaxDcxReaderPages, &offsets) != flipset::DcxTableCheck::kOk) {
    return -1;
  }
  // The only seek: after it the pages are read one behind the other, which works because CopyPage
  // takes exactly length bytes and each page ends where the next begins.
  if (!offsets.empty() && in->Seek(offsets[0], SEEK_SET) != 0) return -1;
  for (size_t i = 0; i < offsets.size(); ++i) {
    // The last page runs to the end of the file. Offsets 100 and 400 in a file of 1000 bytes give
    // lengths 300 and 600; the offsets must ascend for the subtraction to hold.
    int64_t end = i + 1 < offsets.size() ? offsets[i + 1] : size;
    uint32_t length = static_cast<uint32_t>(end - offsets[i]);
    std::string name = PageFileName(target, static_cast<int>(i + 1), ".PCX");
    ShowMessagef("Extracting PCX file %s from %s", name.c_str(), path.c_str());
    if (!CopyPage(*in, length, name)) return -1;
  }
  return static_cast<int>(offsets.size());
}

int ConvertAttachment(const PassContext& pass, std::string_view source, std::string_view target,
                      int font, int mode, FileOrigin origin) {
  const std::string from(source);
  const std::string to(target);
  FileKind kind = KindOfFile(from);
  // Text that needs no special font, mode or quality is copied, not converted, so the target then
  // holds text. Text from a mail user goes through CopyUserText, which changes some bytes; other
  // text is handed to CopyFile.
  if (!pass.quality && kind == FileKind::kText && mode == 1 && font == 0) {
    return origin == FileOrigin::kMailUser ? CopyUserText(from, to) : CopyFile(from, to);
  }
  if (kind == FileKind::kDcx) return ConvertDcx(from, to, font);
  return RunConversion(ConversionOf(kind, font, mode), from, to);
}

}  // namespace faxgate::gammalink
