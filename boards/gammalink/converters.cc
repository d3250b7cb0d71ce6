/*
 * Turns a command line of switches and two file names into fax pages on disk. RunConverter starts
 * from DefaultsOf, lets TakeSwitch change the Options or refuse a word, and hands them to
 * ReadInput, which collects the pages in memory. Each page is then fitted to the fax width before
 * WriteConvertedPages puts them in one file or one file a page. Nothing is written until the whole
 * input has been read, and the code of a failed Result becomes the exit status.
 */
#include "boards/gammalink/converters.h"

#include <cstdio>
#include <string_view>

#include "boards/gammalink/fax_files.h"
#include "boards/gammalink/job_pages.h"
#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/fileops.h"
#include "dos/resolve.h"
#include "lib/fileutil.h"
#include "lib/strutil.h"

namespace faxgate::boards::gamma {

namespace {

// Applies to pages already read, and is changed by FAXC's switches alone; the resolution of
// rendered text and PostScript is set in Options::layout instead.
enum class PageResolution { kKeep, kFine, kStandard };

struct Options {
  DocumentKind kind = DocumentKind::kBoardFax;
  bool pcx_out = false;
  PageResolution resolution = PageResolution::kKeep;
  TextLayout layout;
};

const char* NameOf(Converter c) {
  switch (c) {
    case Converter::kFaxc: return "FAXC";
    case Converter::kFaxw: return "FAXW";
    case Converter::kFaxpcl: return "FAXPCL";
    case Converter::kFaxps: return "FAXPS";
    case Converter::kFaxe: return "FAXE";
    case Converter::kFaxa: return "FAXA";
    case Converter::kFaxv: return "FAXV";
  }
  return "FAX";
}

bool Among(std::string_view s, std::initializer_list<std::string_view> list) {
  for (std::string_view w : list) {
    if (EqualsIgnoreCase(s, w)) return true;
  }
  return false;
}

// Returns false for a switch FAXC does not know. A later switch overrides an earlier one of its
// group, so "-v1 -v0" ends with kKeep.
bool FaxcSwitch(std::string_view s, Options* o) {
  struct KindSwitch {
    const char* text;
    DocumentKind kind;
  };
  static const KindSwitch kKinds[] = {{"-b1", DocumentKind::kPcx},     {"-t1", DocumentKind::kTiff},
                                      {"-e", DocumentKind::kBoardFax}, {"-r1", DocumentKind::kNetpbm},
                                      {"-n1", DocumentKind::kMacTiff}, {"-d1", DocumentKind::kHalo}};
  for (const KindSwitch& k : kKinds) {
    if (EqualsIgnoreCase(s, k.text)) {
      o->kind = k.kind;
      return true;
    }
  }
  // The output format is apart from the input kind: "-b1 -b0" reads PCX and writes PCX.
  if (EqualsIgnoreCase(s, "-b0")) {
    o->pcx_out = true;
  } else if (EqualsIgnoreCase(s, "-v1")) {
    o->resolution = PageResolution::kFine;
  } else if (Among(s, {"-v0", "-v2"})) {
    o->resolution = PageResolution::kKeep;
  } else {
    return Among(s, {"-y1", "-y2", "-f0", "-s1"});
  }
  return true;
}

bool FaxwSwitch(std::string_view s, Options* o) {
  if (EqualsIgnoreCase(s, "-v1")) {
    o->layout.resolution = Resolution::kFine;
  } else if (EqualsIgnoreCase(s, "-v0")) {
    o->layout.resolution = Resolution::kStandard;
  } else if (Among(s, {"-i6", "-i8"})) {
    // Among has let through exactly three characters, so s[2] is the digit itself: '8' - '0' gives
    // 8.
    o->layout.lines_per_inch = s[2] - '0';
  } else if (s.size() >= 3 && (s[1] == 'n' || s[1] == 'N')) {
    int lines = 0;
    for (char c : s.substr(2)) {
      // The limit is tested before the multiplication, so lines can reach 10009 at most and cannot
      // overflow: "-n10010" is refused at its fifth digit, when lines is 1001. A bare "-n" does
      // not get here and is refused below.
      if (c < '0' || c > '9' || lines > 1000) return false;
      lines = lines * 10 + (c - '0');
    }
    o->layout.lines_per_page = lines;
  } else {
    return Among(s, {"-x2", "-x3", "-e1", "-c0", "-f0", "-t1", "-b1"});
  }
  return true;
}

bool FaxpsSwitch(std::string_view s, Options* o) {
  if (EqualsIgnoreCase(s, "-q1")) {
    o->layout.resolution = Resolution::kFine;
  } else if (EqualsIgnoreCase(s, "-q0")) {
    o->layout.resolution = Resolution::kStandard;
  } else {
    return EqualsIgnoreCase(s, "-p0");
  }
  return true;
}

Options DefaultsOf(Converter c) {
  Options o;
  o.layout = BoardTextLayout();
  switch (c) {
    case Converter::kFaxc: o.kind = DocumentKind::kBoardFax; break;
    case Converter::kFaxw: o.kind = DocumentKind::kText; break;
    case Converter::kFaxps:
      o.kind = DocumentKind::kPostScript;
      // FAXPS alone departs from the resolution of the board's text layout here; -q0 sets it back
      // to standard.
      o.layout.resolution = Resolution::kFine;
      break;
    case Converter::kFaxpcl: o.kind = DocumentKind::kPcl; break;
    case Converter::kFaxe: o.kind = DocumentKind::kEpson; break;
    case Converter::kFaxa: o.kind = DocumentKind::kAutoCad; break;
    case Converter::kFaxv: o.kind = DocumentKind::kHpgl; break;
  }
  return o;
}

// One switch can mean different things: -v1 changes the finished pages in FAXC, the text layout in
// FAXW and nothing in FAXPCL. A false result makes RunConverter stop before it reads a file.
bool TakeSwitch(Converter c, std::string_view s, Options* o) {
  switch (c) {
    case Converter::kFaxc: return FaxcSwitch(s, o);
    case Converter::kFaxw: return FaxwSwitch(s, o);
    case Converter::kFaxps: return FaxpsSwitch(s, o);
    case Converter::kFaxpcl: return Among(s, {"-v0", "-v1", "-d0"});
    case Converter::kFaxe: return false;
    case Converter::kFaxa: return Among(s, {"-l0", "-r215"});
    case Converter::kFaxv: return Among(s, {"-l0", "-r215", "-s1", "-wA"});
  }
  return false;
}

// Reports a failure as kPagesWriteFailed, so it fits output paths; ReadInput makes its own check
// to answer kPagesNoFile.
Result HostOf(const std::string& path, std::string* host) {
  if (!dos::ToHostPath(path, host)) return Result::Error(kPagesWriteFailed, path + ": no such place");
  return Result::Ok();
}

Result ReadInput(Converter c, const std::string& input, const Options& o, std::vector<FaxPage>* pages) {
  // Only an image input stands for its whole fax.
  std::vector<std::string> files = c == Converter::kFaxc ? WholeFax(input) : std::vector<std::string>{input};
  for (const std::string& file : files) {
    std::string host;
    if (!FileExists(file) || !dos::ToHostPath(file, &host)) {
      return Result::Error(kPagesNoFile, file + ": no such file");
    }
    if (Result r = ReadDocument(host, o.kind, o.layout, pages); !r) return r;
  }
  return Result::Ok();
}

// PCX takes only pages.front(), so the caller must pass at least one page, and exactly one when
// pcx is set.
Result WriteOne(const std::string& path, std::span<const FaxPage> pages, bool pcx) {
  std::string host;
  if (Result r = HostOf(path, &host); !r) return r;
  return pcx ? WritePcx(host, pages.front()) : WriteFaxTiff(host, pages, FaxCoding::kG4);
}

}  // namespace

Result WriteConvertedPages(const std::string& output, std::span<const FaxPage> pages, bool pcx) {
  // Without this check an empty fax would reach the clean-up loop below with page 1 and delete
  // P001 and its followers.
  if (pages.empty()) return Result::Error(kPagesDamaged, output + ": no pages to write");
  if (!NamesFirstPage(output)) {
    if (pcx && pages.size() > 1) {
      return Result::Error(kConvertPcxOneFile, output + ": a PCX file holds one page, the fax has " +
                                                   std::to_string(pages.size()));
    }
    return WriteOne(output, pages, pcx);
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    if (Result r = WriteOne(PageFileName(output, static_cast<int>(i + 1)), pages.subspan(i, 1), pcx); !r) return r;
  }
  // Pages of an earlier, longer conversion would be taken as this fax's.
  for (int page = static_cast<int>(pages.size()) + 1; page <= 999; ++page) {
    std::string stale = PageFileName(output, page);
    // The first missing number ends the sweep, as it ends WholeFax's reading: after a three-page
    // fax P004 and P005 go, while a P007 behind a missing P006 stays but is not reached by
    // WholeFax.
    if (!FileExists(stale) || dos::DeleteFile(stale) != 0) break;
  }
  return Result::Ok();
}

int RunConverter(Converter c, std::span<char* const> args) {
  const char* name = NameOf(c);
  Options o = DefaultsOf(c);
  std::vector<std::string> files;
  for (std::string_view arg : args) {
    // A lone "-" counts as a file name; switches may stand before, between or after the files.
    if (arg.size() > 1 && arg[0] == '-') {
      if (!TakeSwitch(c, arg, &o)) {
        std::printf("%s: unknown switch %s\n", name, std::string(arg).c_str());
        return kConvertUsage;
      }
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.size() != 2) {
    std::printf("%s: usage: %s [switches] input output\n", name, name);
    return kConvertUsage;
  }
  std::vector<FaxPage> pages;
  Result r = ReadInput(c, files[0], o, &pages);
  if (r) {
    for (FaxPage& page : pages) {
      page = FitToFaxWidth(page);
      if (o.resolution == PageResolution::kFine) page = ToResolution(page, Resolution::kFine);
    }
    r = WriteConvertedPages(files[1], pages, o.pcx_out);
  }
  if (!r) {
    std::printf("%s: %s\n", name, r.what().c_str());
    std::fflush(stdout);
    // Codes 1 to 9 pass through as the exit status; anything else becomes kPagesWriteFailed, so a
    // failure cannot exit with 0.
    return r.code() > 0 && r.code() <= kConvertPcxOneFile ? r.code() : kPagesWriteFailed;
  }
  std::printf("%s: %d pages of %s written to %s\n", name, static_cast<int>(pages.size()), files[0].c_str(),
              files[1].c_str());
  std::fflush(stdout);
  return 0;
}

int FaxcMain(std::span<char* const> args) { return RunConverter(Converter::kFaxc, args); }
int FaxwMain(std::span<char* const> args) { return RunConverter(Converter::kFaxw, args); }
int FaxpclMain(std::span<char* const> args) { return RunConverter(Converter::kFaxpcl, args); }
int FaxpsMain(std::span<char* const> args) { return RunConverter(Converter::kFaxps, args); }
int FaxeMain(std::span<char* const> args) { return RunConverter(Converter::kFaxe, args); }
int FaxaMain(std::span<char* const> args) { return RunConverter(Converter::kFaxa, args); }
int FaxvMain(std::span<char* const> args) { return RunConverter(Converter::kFaxv, args); }

}  // namespace faxgate::boards::gamma
