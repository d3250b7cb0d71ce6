#include "cfax/fax_job.h"

#include <cstdio>
#include <vector>

#include "cfax/board_runner.h"
#include "cfax/board_toolset.h"
#include "cfax/cover_page.h"
#include "dos/curdir.h"
#include "dos/dospath.h"
#include "dos/faults.h"
#include "dos/fileops.h"
#include "dos/handle.h"
#include "flipset/cfax_format.h"
#include "flipset/dcx_format.h"
#include "flipset/pcx_format.h"
#include "lib/console.h"
#include "lib/fax_options.h"
#include "lib/fax_paths.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/strutil.h"
#include "pass/admin_notes.h"
#include "pass/own_files.h"

namespace faxgate::cfax {

namespace {

// file_list is read through a copy of this size, as the field holds.
constexpr size_t kFileListCopy = 539;
// DCX pages with more lines per inch than this are fine pages.
constexpr int kFineLinesPerInch = 150;

// Deletes the files of a pattern and names one that stayed.
void ClearFiles(std::string pattern) {
  if (DeleteFiles(&pattern) > 0) ShowMessagef("ERROR : %s not deleted", pattern.c_str());
}

// The number of a page file's extension (".003" is 3).
unsigned PageNumber(const dos::PathParts& parts) {
  unsigned n = 0;
  for (size_t i = 1; i < parts.ext.size(); ++i) {
    char c = parts.ext[i];
    if (c < '0' || c > '9') break;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

std::string PageOf(const dos::PathParts& parts, unsigned page) {
  dos::PathParts p = parts;
  p.ext = FormatText(".%.3u", page);
  return dos::MergePath(p);
}

int TransferPages(std::string_view source, std::string_view destination, bool copy) {
  dos::PathParts from;
  dos::PathParts to;
  dos::SplitPath(source, &from);
  dos::SplitPath(destination, &to);
  unsigned from_page = PageNumber(from);
  unsigned to_page = PageNumber(to);
  const std::string a(source);
  const std::string b(destination);
  Debug(copy ? "Attempting copy of files from %s to %s\n"
             : "Attempting move of files from %s to %s\n",
        a.c_str(), b.c_str());
  int count = 0;
  std::string from_name = PageOf(from, from_page);
  std::string to_name = PageOf(to, to_page);
  while (FileExists(from_name)) {
    int rc = copy ? CopyFile(from_name, to_name) : MoveFile(from_name, to_name);
    if (rc != 0) {
      // A partial copy must not be sent as a page.
      if (copy) dos::DeleteFile(to_name);
      return kPageMoveFailed;
    }
    ++count;
    from_name = PageOf(from, ++from_page);
    to_name = PageOf(to, ++to_page);
  }
  return count;
}

// FLIPSET marks every page it writes standard; a DCX page of more than 150
// lines per inch keeps its length only when its page file says fine. 0, or
// -1 when the DCX or a page file cannot be read or patched.
int MarkFinePages(std::string_view dcx_path) {
  dos::UniqueHandle dcx(dos::OpenHandle(dcx_path, dos::kOpenRead));
  if (!dcx.valid()) return -1;
  flipset::DcxTable table{};
  if (flipset::ReadDcxTable(dcx.get(), &table) < 0) return -1;
  int64_t size = dos::HandleLength(dcx.get());
  int pages = flipset::DcxPageCount(table);
  for (int k = 1; k <= pages; ++k) {
    flipset::DcxPage page;
    if (flipset::DcxPageExtent(table, k, size, &page) != flipset::DcxPageCheck::kOk) return -1;
    unsigned char pcx[flipset::kPcxHeadSize];
    if (dos::SeekHandle(dcx.get(), page.offset, SEEK_SET) < 0 ||
        dos::ReadHandle(dcx.get(), pcx, sizeof pcx) != static_cast<long>(sizeof pcx)) {
      return -1;
    }
    if (flipset::DecodePcxHead(pcx).vertres <= kFineLinesPerInch) continue;
    const std::string name = FormatText("%s.%03d", kConvertSet, k);
    dos::UniqueHandle cfx(dos::OpenHandle(name, dos::kOpenReadWrite));
    const unsigned char fine = flipset::kCfxFine;
    if (!cfx.valid() || dos::SeekHandle(cfx.get(), flipset::cfxhead::kResolution, SEEK_SET) < 0 ||
        dos::WriteHandle(cfx.get(), &fine, 1) != 1 || cfx.reset() != 0) {
      return -1;
    }
  }
  return 0;
}

int ConvertDcx(std::string_view path, std::string* converted) {
  ClearFiles(kConvertWorkFiles);
  int rc = RunBoardProgram(kFlipsetProgram, {std::string(path), kConvertSet});
  if (rc == 0 && MarkFinePages(path) != 0) {
    const std::string name(path);
    ShowMessagef("ERROR : resolution of %s not kept", name.c_str());
    rc = -1;
  }
  if (rc == 0) *converted = kConvertFirstPage;
  return rc;
}

}  // namespace

uint16_t JobNumber(std::string_view attachment) {
  std::string name;
  GetBaseName(attachment, &name);
  unsigned n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') break;
    n = (n * 10 + static_cast<unsigned>(c - '0')) & 0xFFFF;
  }
  return static_cast<uint16_t>(n);
}

std::string JobPageName(unsigned job, unsigned page) {
  return FormatText("OUTGOING\\%u.%.3u", job, page);
}

bool IsFileSet(std::string_view path) {
  std::string ext;
  GetExtension(path, &ext);
  return MatchPrefix(ext, ".0") != 0;
}

const char* TypeSwitch(std::string_view path) {
  static constexpr struct {
    const char* ext;
    const char* type;
  } kTypes[] = {{".TXT", "/t"}, {".CUT", "/h"}, {".MSP", "/m"}, {".PCX", "/p"}, {".WSP", "/x"}};
  std::string ext;
  GetExtension(path, &ext);
  for (const auto& t : kTypes) {
    if (EqualsIgnoreCase(ext, t.ext)) return t.type;
  }
  return "/g";
}

const char* ResolutionSwitch(int mode) {
  if (mode == 1) return "/s";
  if (mode == 0) return "/f";
  return "";
}

int ConvertFile(std::string_view path, std::string* converted, int font, int mode) {
  (void)font;  // the converter takes no font
  converted->clear();
  if (IsFileSet(path)) {
    *converted = std::string(path);
    ChangeExtension(converted, ".001");
    return 0;
  }
  std::string ext;
  GetExtension(path, &ext);
  if (EqualsIgnoreCase(ext, ".DCX")) return ConvertDcx(path, converted);

  const char* type = TypeSwitch(path);
  const char* resolution = ResolutionSwitch(mode);
  ClearFiles(kConvertWorkFiles);
  const std::string attachment(path);
  // A copy, never the attachment itself: a pass stopped during the
  // conversion must leave the attachment where the message names it.
  if (CopyFile(attachment, kConvertInput) != 0) {
    dos::DeleteFile(kConvertInput);
    // A missing attachment is the converter's to report, as it always was;
    // a part copy must not be converted.
    if (dos::DiskFaultSeen()) return kAttachmentUnusable;
  }
  ShowMessagef("Converting  %s ", attachment.c_str());
  // The directory is remembered whole, however long: the pass must come
  // back to the gateway root, or every relative path after it goes astray.
  std::string here;
  bool remembered = dos::CurrentDosDirectory(&here);
  if (remembered) dos::ChangeDirectory(kBoardDir);
  int rc = RunBoardProgram(kConvertProgram, {kConvertInput, type, resolution});
  if (remembered) dos::ChangeDirectory(here);
  dos::DeleteFile(kConvertInput);
  if (rc == 0) *converted = kConvertFirstPage;
  return rc;
}

int MoveConvFiles(std::string_view source, std::string_view destination) {
  return TransferPages(source, destination, false);
}

int CopyConvFiles(std::string_view source, std::string_view destination) {
  return TransferPages(source, destination, true);
}

int PrepareFaxJob(const PassContext& pass, const ListItem& item, int* pages,
                  std::string* job_name) {
  FaxOptions options;
  ParseFaxOptions(item.fax_options(), &options);
  std::string list = item.file_list().substr(0, kFileListCopy);
  std::vector<std::string> entries = SplitFileList(list);
  unsigned job = entries.empty() ? 0 : JobNumber(entries.front());

  std::string old_pages = JobPageName(job, 1);
  ChangeExtension(&old_pages, ".???");
  ClearFiles(old_pages);
  *pages = options.cover > 0 ? 1 : 0;
  for (const std::string& entry : entries) {
    *job_name = entry;
    if (pass::IsGatewayOwnFile(entry)) {
      pass::TellAdministrator(FormatText("Attachment %s is a file of the gateway: not sent", entry.c_str()));
      return kAttachmentUnusable;
    }
    std::string converted;
    int rc = ConvertFile(entry, &converted, options.font, options.mode);
    if (rc != 0) {
      Debug("Premature return because ConvertFile returned %d\n", rc);
      return rc;
    }
    std::string destination = JobPageName(job, static_cast<unsigned>(*pages + 1));
    // A set given as an attachment must stay for every later attempt, so
    // its pages are copied; a converter's output is moved away.
    int m = IsFileSet(entry) ? CopyConvFiles(converted, destination)
                             : MoveConvFiles(converted, destination);
    if (m == kPageMoveFailed) {
      Debug("Premature return because MoveConvFiles returned %d\n", m);
      return kPageMoveFailed;
    }
    *pages += m;
  }
  *job_name = JobPageName(job, 1);
  if (*pages == 0) return kNoPagesToSend;
  if (options.cover > 0) {
    int rc = MakeCoverFile(pass, item, *job_name, *pages);
    if (rc != 0) {
      Debug("Premature return because MakeCoverFile returned %d\n", rc);
      return rc;
    }
  }
  StripExtension(job_name);
  return 0;
}

int SendFax(std::string_view job_name, const ListItem& item) {
  std::string dial;
  GetDialPrefix(&dial);
  dial += item.fax_number();
  RemoveBlanks(&dial);
  dos::DeleteFile(kSendLog);
  std::optional<std::string> full = MakeFullPath(job_name);
  std::string job = full ? *full : std::string(job_name);
  int rc = RunBoardProgram(kSendProgram, {job, dial});
  ShowLine("\n");
  return rc;
}

}  // namespace faxgate::cfax
