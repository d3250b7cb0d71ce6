#include "cfax/cover_page.h"

#include <cstdio>
#include <string>

#include "cfax/board_toolset.h"
#include "cfax/fax_job.h"
#include "dos/fileops.h"
#include "dos/stream.h"
#include "flipset/cfax_codec.h"
#include "flipset/cfax_format.h"
#include "lib/console.h"
#include "lib/fax_options.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/strutil.h"

namespace faxgate::cfax {

namespace {

constexpr const char kDefaultTop[] = "LOGO.PCX";
constexpr const char kDefaultBottom[] = "BANNER.TXT";
constexpr size_t kFromNameMax = 63;
constexpr size_t kSeparatorWidth = 80;
constexpr unsigned char kSeparatorChar = 0xCD;  // double horizontal line

constexpr int kMarker = flipset::kCfaxMarker;
constexpr int kWhite = flipset::kCfaxWhiteLine;

// Lines per inch and per eighth of an inch of a page's resolution byte; false
// for a resolution the board does not know.
bool LinesPerInch(unsigned char resolution, long* inch, long* eighth) {
  if (resolution == flipset::kCfxStandard) {
    *inch = 98;
    *eighth = 12;
    return true;
  }
  if (resolution == flipset::kCfxFine) {
    *inch = 196;
    *eighth = 24;
    return true;
  }
  return false;
}

// Writes the cover text; false when the file did not take it all.
bool WriteCoverText(dos::Stream& doc, const PassContext& pass, const ListItem& item,
                    std::string_view bottom, int pages) {
  const std::string separator(kSeparatorWidth, static_cast<char>(kSeparatorChar));
  std::string own_fax;
  GetServiceFaxNumber(&own_fax, item.service());
  std::string voice;
  GetVoiceNumber(&voice);
  const std::string from = FromName(item.sender());
  doc.Printf("%s\n", separator.c_str());
  doc.Printf("                 TO:    %s\n", item.recipient().c_str());
  doc.Printf("                        Fax:  %s\n\n", item.fax_number().c_str());
  doc.Printf("               FROM:    %s\n", from.c_str());
  doc.Printf("                        Fax:   %s\n", own_fax.c_str());
  doc.Printf("                        Voice: %s\n\n", voice.c_str());
  doc.Printf("               DATE:    %s\n\n", pass.date_text.c_str());
  doc.Printf("               PAGE:    1 of %d \n\n", pages);
  doc.Printf("%s\n", separator.c_str());
  if (!bottom.empty()) {
    dos::StreamPtr banner = dos::Stream::Open(bottom, "rt");
    if (banner && CopyStream(*banner, doc) != 0) return false;
  }
  return !doc.error();
}

}  // namespace

void CoverFiles(int cover, std::string* top, std::string* bottom) {
  if (GetCoverPageFiles(top, bottom) != 0) {
    *top = kDefaultTop;
    *bottom = kDefaultBottom;
  }
  if (cover > 1) {
    *top = FormatText("LOGO%d.PCX", cover);
    *bottom = FormatText("BANNER%d.TXT", cover);
  }
  if (!FileExists(*top)) *top = kDefaultTop;
  if (!FileExists(*bottom)) *bottom = kDefaultBottom;
  if (!FileExists(*top)) top->clear();
  if (!FileExists(*bottom)) bottom->clear();
}

std::string FromName(std::string_view sender) {
  std::string_view from = sender;
  size_t open = sender.find('(');
  if (open != std::string_view::npos) {
    size_t close = sender.find(')', open + 1);
    if (close != std::string_view::npos && close - open - 1 >= 2) {
      from = sender.substr(open + 1, close - open - 1);
    }
  }
  return std::string(from.substr(0, kFromNameMax));
}

int MakeCoverFile(const PassContext& pass, const ListItem& item, std::string_view destination,
                  int pages) {
  FaxOptions options;
  ParseFaxOptions(item.fax_options(), &options);
  std::string top;
  std::string bottom;
  CoverFiles(options.cover, &top, &bottom);

  dos::StreamPtr doc = dos::Stream::Open(kCoverText, "wt");
  if (!doc) {
    Debug("Can't open cover doc file %s\n", kCoverText);
    return kCoverFailed;
  }
  bool written = WriteCoverText(*doc, pass, item, bottom, pages);
  if (doc->Close() != 0 || !written) return kCoverFailed;

  const std::string dest(destination);
  std::string converted;
  bool logo = !top.empty();
  if (logo) {
    int rc = ConvertFile(top, &converted, 0, options.mode);
    if (rc != 0) return rc;
    // A logo kept as a page file set is copied, so it is there for the
    // next cover too.
    const int placed = IsFileSet(top) ? CopyFile(converted, dest) : MoveFile(converted, dest);
    // Without its logo page the cover must not be built on whatever the
    // destination held before.
    if (placed != 0) return kCoverFailed;
  }
  int rc = ConvertFile(kCoverText, &converted, 0, options.mode);
  if (rc != 0) return rc;
  if (logo) {
    if (APPENDFAX(dest, converted) != 0) return kCoverFailed;
  } else if (MoveFile(converted, dest) != 0) {
    return kCoverFailed;
  }
  if (FixPageLength(dest, 11, 0) != 0) return kCoverFailed;
  return 0;
}

int APPENDFAX(std::string_view first, std::string_view second) {
  const std::string first_name(first);
  const std::string second_name(second);
  dos::StreamPtr a = dos::Stream::Open(first, "r+b");
  if (!a) {
    Verbose("APPENDFAX: Can't open firstfile %s\n", first_name.c_str());
    return -1;
  }
  dos::StreamPtr b = dos::Stream::Open(second, "rb");
  if (!b) {
    Verbose("APPENDFAX: Can't open secondfile %s\n", second_name.c_str());
    return -1;
  }
  // The first file's end mark is overwritten from its first byte on: the
  // second page's opening marker then closes the first page's last line.
  bool ok = a->Seek(-static_cast<int64_t>(sizeof flipset::kCfxEndMark), SEEK_END) == 0;
  int64_t write_at = -1;
  while (ok) {
    int c = a->GetChar();
    if (c < 0) break;
    if (c == kMarker) {
      write_at = a->Tell() - 1;
      break;
    }
    Verbose("FILEPOS: %lu  VALUE: %.2X\n", static_cast<unsigned long>(a->Tell()), c);
  }
  if (ok && write_at < 0) write_at = a->Length() - 1;
  ok = ok && write_at >= 0 && a->Seek(write_at, SEEK_SET) == 0 &&
       b->Seek(static_cast<int64_t>(flipset::kCfxHeadSize), SEEK_SET) == 0 &&
       CopyStream(*b, *a) == 0;
  if (a->Close() != 0) ok = false;
  b->Close();
  if (!ok) {
    Debug("Error appending %s to %s\n", second_name.c_str(), first_name.c_str());
    return -1;
  }
  Debug("Successfully appended  %s to %s\n", second_name.c_str(), first_name.c_str());
  return 0;
}

namespace {

// Copies the page data after the opening marker (first) until target lines
// are written, counted by the page-length rule: every marker and every
// white-line byte is a line; where the data runs out, or the end mark
// begins, white lines take the place of what follows. False when the work
// file does not take a byte.
bool CopyLinesTo(dos::Stream& page, dos::Stream& work, int first, long target) {
  int32_t lines = 0;
  int prev = first;
  // Inside a coded line (a code byte read since the last marker); outside
  // one, a 0x7F byte is a white line.
  bool in_line = false;
  bool prev_white_line = false;
  bool ok = true;
  auto put = [&](int byte) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (work.Write(&b, 1) != 1) ok = false;
  };
  while (ok && lines < target) {
    int c = page.GetChar();
    if (c >= 0 && (c == kMarker || c == kWhite)) {
      Verbose("%d found at line %d\n", c, static_cast<int16_t>(lines));
    }
    if (c < 0) {
      Debug("Adding whitelines at line %ld\n", static_cast<long>(lines));
      put(kWhite);
      lines += 1;
    } else if (c == kMarker && prev == kMarker) {
      // A further byte of the end mark: a white line in its place, counted
      // for itself and for the marker it replaces.
      Debug("Adding whitelines at line %ld\n", static_cast<long>(lines));
      put(kWhite);
      lines += 2;
    } else if (c == kMarker && prev_white_line) {
      // The end mark right after white lines: a marker copied here would
      // open a line that swallows all the padding after it.
      Debug("Adding whitelines at line %ld\n", static_cast<long>(lines));
      put(kWhite);
      lines += 1;
    } else {
      put(c);
      if (c == kMarker || c == kWhite) lines += 1;
    }
    prev_white_line = c == kWhite && !in_line;
    if (c == kMarker) {
      in_line = false;
    } else if (c >= 0 && !prev_white_line) {
      in_line = true;
    }
    prev = c;
  }
  if (ok) Debug("Cutting fax file after %ld lines\n", static_cast<long>(lines));
  return ok;
}

}  // namespace

int FixPageLength(std::string_view path, int inches, int eighths) {
  dos::StreamPtr page = dos::Stream::Open(path, "rb");
  if (!page) return -1;
  dos::StreamPtr work = dos::Stream::Open(kFitWorkFile, "wb");
  if (!work) return -1;
  auto fail = [&]() {
    work->Close();
    dos::DeleteFile(kFitWorkFile);
    return -1;
  };

  unsigned char header[flipset::kCfxHeadSize];
  if (page->Read(header, sizeof header) != sizeof header ||
      work->Write(header, sizeof header) != sizeof header) {
    return fail();
  }
  long per_inch = 0;
  long per_eighth = 0;
  if (!LinesPerInch(header[flipset::cfxhead::kResolution], &per_inch, &per_eighth)) {
    return fail();
  }
  const long target = inches * per_inch + eighths * per_eighth;

  // The marker that opens the page data (written when the data is missing).
  int first = page->GetChar();
  if (first < 0) first = kMarker;
  const unsigned char opener = static_cast<unsigned char>(first);
  if (work->Write(&opener, 1) != 1 || !CopyLinesTo(*page, *work, first, target) ||
      work->Write(flipset::kCfxEndMark, sizeof flipset::kCfxEndMark) != sizeof flipset::kCfxEndMark) {
    return fail();
  }
  page->Close();
  if (work->Close() != 0) {
    dos::DeleteFile(kFitWorkFile);
    return -1;
  }
  // Put in place as a whole, so the page is never lost half-way.
  return dos::ReplaceFile(kFitWorkFile, path) == 0 ? 0 : -1;
}

}  // namespace faxgate::cfax
