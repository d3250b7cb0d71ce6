// Documents to pages: the kinds, their detection, and ghostscript for
// PostScript and PDF.
#include "boards/pages/documents.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "boards/pages/image_readers.h"
#include "boards/pages/page_files.h"
#include "boards/pages/page_raster.h"
#include "dos/host_command.h"
#include "dos/host_file.h"
#include "dos/host_temp.h"
#include "dos/syserror.h"

namespace faxgate::boards {

namespace {

// The size is compared first so that memcmp never reads past a short buffer. A magic given as a
// plain literal is measured up to its first NUL, so one with a NUL inside has to be passed with an
// explicit length.
bool StartsWith(Bytes b, std::string_view magic) {
  return b.size() >= magic.size() && std::memcmp(b.data(), magic.data(), magic.size()) == 0;
}

// Text: no NUL, and control characters other than tab, line ends, form
// feed, Ctrl-Z and ESC are rare.
bool LooksLikeText(Bytes b) {
  size_t odd = 0;
  for (unsigned char c : b) {
    if (c == 0) return false;
    // Bytes from 0x80 up are not counted, because code page 437 text uses them for accented and
    // box-drawing characters.
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A && c != 0x1B) ++odd;
  }
  // At most one byte in twenty may be odd: 4096 bytes may hold 204 of them (204 * 20 = 4080),
  // while 205 give 4100 and fail. Below 20 bytes a single one is too many. An empty input passes
  // (0 <= 0) and so counts as text.
  return odd * 20 <= b.size();
}

Result Unreadable(std::string_view name, DocumentKind kind) {
  return Result::Error(kPagesNoReader,
                       std::string(name) + ": no reader for " + KindName(kind) + " files");
}

// gs's output file name: a "%" would be taken as a page number format.
std::string GsOutputName(const std::string& path) {
  // Each "%" is doubled, so "a%b.tif" becomes "a%%b.tif", which ghostscript turns back into a
  // single "%" when it opens the file.
  std::string out;
  for (char c : path) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

// Renders PostScript or PDF to a multi-page G4 TIFF with ghostscript,
// started as a program with its arguments as they are, and reads it.
Result RenderWithGhostscript(const std::string& host_path, DocumentKind kind, Resolution res,
                             std::vector<FaxPage>* pages) {
  dos::HostTempDirectory scratch;
  if (scratch.Create() != 0)
    return Result::Error(kPagesRenderer, "no scratch folder for ghostscript: " + dos::LastErrorText());
  const std::string out = scratch.path() + "/pages.tif";
  // A name that begins with "-" must not be taken for a switch.
  const std::string input = host_path.starts_with("-") ? "./" + host_path : host_path;
  // coreutils' timeout stops a PostScript program that never ends.
  const std::vector<std::string> argv = {
      "timeout", std::to_string(kGhostscriptSeconds), "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPROMPT", "-sstdout=%stderr",
      "-sDEVICE=tiffg4", res == Resolution::kFine ? "-r204x196" : "-r204x98",
      "-sOutputFile=" + GsOutputName(out), "--", input};
  dos::HostCommandResult rc;
  // A nonzero return means that the program could not be started. How a started run ended is read
  // from rc.
  if (dos::RunHostCommand(argv, &rc) != 0)
    return Result::Error(kPagesRenderer, std::string(host_path) + ": ghostscript (gs) cannot be started: " +
                                             dos::LastErrorText());
  // timeout exits with 124 when the time is up. This status and 127 must be tested before the
  // general check below, which would report them as a file that cannot be rendered.
  if (rc.exit_status == 124)
    return Result::Error(kPagesRenderer, std::string(host_path) + ": ghostscript stopped after " +
                                             std::to_string(kGhostscriptSeconds) + " seconds");
  // 127 is the status for a command that is not found; here timeout itself was started but found
  // no gs.
  if (rc.exit_status == 127)
    return Result::Error(kPagesRenderer, std::string(host_path) + ": ghostscript (gs) is not installed");
  // The output file is looked for as well, since a run can exit with 0 without having made a page.
  // A death by signal is shown as 128 plus its number, as shells do: signal 9 gives status 137.
  if (rc.signal != 0 || rc.exit_status != 0 || !dos::HostPathExists(out))
    return Result::Error(kPagesRenderer, std::string(host_path) + ": ghostscript cannot render this " +
                                             KindName(kind) + " file (status " +
                                             std::to_string(rc.signal ? 128 + rc.signal : rc.exit_status) + ")");
  // The pages are read into a local vector first, so a failure leaves the caller's *pages as it
  // was. ReadFaxTiff's own code is replaced by kPagesRenderer, because the file at fault is
  // ghostscript's output and not the document.
  std::vector<FaxPage> rendered;
  if (Result r = ReadFaxTiff(out, &rendered); !r)
    return Result::Error(kPagesRenderer, std::string(host_path) + ": ghostscript's pages: " + r.what());
  // The page's resolution is the one asked for, whatever the tags say.
  for (auto& p : rendered) {
    p.resolution = res;
    pages->push_back(std::move(p));
  }
  return Result::Ok();
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// without a name. The names are literals, and the returned pointer stays valid for the whole run.
const char* KindName(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::kText: return "text";
    case DocumentKind::kPcx: return "PCX image";
    case DocumentKind::kDcx: return "DCX image";
    case DocumentKind::kTiff: return "TIFF image";
    case DocumentKind::kMacTiff: return "MacTiff image";
    case DocumentKind::kBoardFax: return "board fax";
    case DocumentKind::kPostScript: return "PostScript";
    case DocumentKind::kPdf: return "PDF";
    case DocumentKind::kPng: return "PNG image";
    case DocumentKind::kNetpbm: return "netpbm raster";
    case DocumentKind::kCfaxPage: return "CFAX page";
    case DocumentKind::kHalo: return "Halo image";
    case DocumentKind::kEpson: return "Epson printer";
    case DocumentKind::kAutoCad: return "AutoCAD plot";
    case DocumentKind::kHpgl: return "HPGL plot";
    case DocumentKind::kPcl: return "PCL printer";
    case DocumentKind::kUnknown: break;
  }
  return "unknown";
}

// The order matters: exact magic numbers come first and the text test last, because PostScript,
// PCL or HPGL files can consist almost wholly of printable characters and would pass as text.
// kMacTiff, kBoardFax, kHalo and kAutoCad are never returned; a caller who wants them has to name
// them.
DocumentKind SniffKind(std::span<const unsigned char> head) {
  if (StartsWith(head, "\xB1\x68\xDE\x3A")) return DocumentKind::kDcx;
  if (StartsWith(head, "\x80\x01\x40\x02")) return DocumentKind::kCfaxPage;
  // The literal ends before the NUL that belongs to the little-endian magic, so the fourth byte is
  // tested by itself.
  if (StartsWith(head, "II*") && head.size() >= 4 && head[3] == 0) return DocumentKind::kTiff;
  // The length is given because the NUL stands in the middle; a plain literal would be cut to "MM"
  // and match ordinary text.
  if (StartsWith(head, std::string_view("MM\0*", 4))) return DocumentKind::kTiff;
  if (StartsWith(head, "\x89PNG\r\n\x1A\n")) return DocumentKind::kPng;
  if (StartsWith(head, "%PDF-")) return DocumentKind::kPdf;
  if (StartsWith(head, "%!") || StartsWith(head, "\x04%!") || StartsWith(head, "\xC5\xD0\xD3\xC6"))
    return DocumentKind::kPostScript;
  // strchr also finds the terminating NUL of its string, so a zero byte must be ruled out
  // separately. The blank or "#" after the digit keeps text such as "P1x" from being taken for an
  // image.
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6' &&
      std::strchr(" \t\r\n#", head[2]) && head[2] != 0)
    return DocumentKind::kNetpbm;
  // The first byte, 0x0A, is also a line feed, so a full 128-byte header and small values in the
  // next two bytes are asked for too. Text that starts with two line feeds has 10 as its second
  // byte, more than 5, and is not taken for PCX.
  if (head.size() >= 128 && head[0] == 0x0A && head[1] <= 5 && head[2] <= 1)
    return DocumentKind::kPcx;
  // The literal is split because "E" is a hex digit and would otherwise become part of the \x1B
  // escape.
  if (StartsWith(head, "\x1B" "E") || StartsWith(head, "\x1B%-12345X")) return DocumentKind::kPcl;
  if (StartsWith(head, "\x1B@")) return DocumentKind::kEpson;
  if (StartsWith(head, "IN;") || StartsWith(head, "\x1B.(")) return DocumentKind::kHpgl;
  // No more than the first 4096 bytes are judged, so a NUL further on does not change the kind.
  // The minimum is needed because first() must not be asked for more than the span holds.
  if (LooksLikeText(head.first(std::min<size_t>(head.size(), 4096)))) return DocumentKind::kText;
  return DocumentKind::kUnknown;
}

DocumentKind SniffFileKind(const std::string& host_path) {
  std::string bytes;
  if (dos::ReadHostFile(host_path, kMaxInputBytes, &bytes) != 0) return DocumentKind::kUnknown;
  return SniffKind(AsBytes(bytes));
}

Result ReadDocumentBytes(std::span<const unsigned char> bytes, std::string_view name,
                         DocumentKind kind, const TextLayout& layout, std::vector<FaxPage>* pages) {
  // The fallback for images that state no resolution. The CFAX reader does not get it, since it
  // takes the resolution from the page's own header.
  const Resolution unstated = layout.resolution;
  switch (kind) {
    case DocumentKind::kText:
      return RenderText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                        layout, pages);
    case DocumentKind::kPcx: return ReadPcxBytes(bytes, name, unstated, pages);
    case DocumentKind::kDcx: return ReadDcxBytes(bytes, name, unstated, pages);
    // All three go through one reader, which learns the byte order from the file itself, so a file
    // named with the wrong one of these kinds still reads.
    case DocumentKind::kTiff:
    case DocumentKind::kMacTiff:
    case DocumentKind::kBoardFax: return ReadTiffBytes(bytes, name, unstated, pages);
    case DocumentKind::kPng: return ReadPngBytes(bytes, name, unstated, pages);
    case DocumentKind::kNetpbm: return ReadNetpbmBytes(bytes, name, unstated, pages);
    case DocumentKind::kCfaxPage: return ReadCfaxBytes(bytes, name, pages);
    case DocumentKind::kPostScript:
    case DocumentKind::kPdf:
      return Result::Error(kPagesNoReader, std::string(name) + ": " + KindName(kind) +
                                               " is rendered from a file only");
    case DocumentKind::kUnknown:
      return Result::Error(kPagesNoReader, std::string(name) + ": unknown document format");
    // The kinds without a reader arrive here when a caller comes straight to this function, past
    // the early refusal in ReadDocument.
    default:
      return Unreadable(name, kind);
  }
}

Result ReadDocument(const std::string& host_path, DocumentKind kind, const TextLayout& layout,
                    std::vector<FaxPage>* pages) {
  // A kind without a reader is refused before the file is looked at.
  switch (kind) {
    case DocumentKind::kHalo:
    case DocumentKind::kEpson:
    case DocumentKind::kAutoCad:
    case DocumentKind::kHpgl:
    case DocumentKind::kPcl:
      return Unreadable(host_path, kind);
    default:
      break;
  }
  std::string bytes;
  // PostScript and PDF are read here too, although ghostscript opens the file by itself: a missing
  // or unreadable file then gets the plain read error instead of a renderer failure.
  if (Result r = ReadWholeFile(host_path, &bytes); !r) return r;
  if (kind == DocumentKind::kPostScript || kind == DocumentKind::kPdf)
    return RenderWithGhostscript(host_path, kind, layout.resolution, pages);
  return ReadDocumentBytes(AsBytes(bytes), host_path, kind, layout, pages);
}

Result ReadCfaxSet(const std::string& base_host_path, std::vector<FaxPage>* pages) {
  auto page_name = [&](int k) {
    // Room enough, as k stays between 0 and 999: a dot, three digits and the NUL take five bytes.
    char ext[8];
    std::snprintf(ext, sizeof ext, ".%03d", k);
    return base_host_path + ext;
  };
  // The numbering may begin at 000 or 001. With .000, .001 and .003 present the loop reads two
  // pages and stops at the gap.
  int k = dos::HostPathExists(page_name(0)) ? 0 : 1;
  std::vector<FaxPage> read;
  for (; k <= 999 && dos::HostPathExists(page_name(k)); ++k) {
    std::string bytes;
    if (Result r = ReadWholeFile(page_name(k), &bytes); !r) return r;
    if (Result r = ReadCfaxBytes(AsBytes(bytes), page_name(k), &read); !r) return r;
  }
  // Reached with nothing read when neither .000 nor .001 exists. A page file that exists but is
  // damaged has already returned its own error.
  if (read.empty())
    return Result::Error(kPagesNoFile, base_host_path + ": no page files " + page_name(1) + " ...");
  for (auto& p : read) pages->push_back(std::move(p));
  return Result::Ok();
}

}  // namespace faxgate::boards
