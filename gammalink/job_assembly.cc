#include "gammalink/job_assembly.h"

#include <set>
#include <string>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/stream.h"
#include "gammalink/attachment_conversion.h"
#include "lib/console.h"
#include "lib/fax_options.h"
#include "lib/fileutil.h"
#include "lib/setup_store.h"
#include "lib/strutil.h"
#include "lib/timetext.h"
#include "pass/admin_notes.h"
#include "pass/own_files.h"

namespace faxgate::gammalink {

namespace {

constexpr int kMaxFaxNumber = 999;
constexpr int kMaxListNumber = 999999;
constexpr size_t kMaxDisplayName = 31;

std::string FaxNumberText(int number) { return FormatText("%03d", number); }

// OUTGOING\FnnnP001.TIF
std::string FirstPageFile(int number) {
  return "OUTGOING\\F" + FaxNumberText(number) + "P001.TIF";
}

// A cover graphic of variant v: the plain name for 1, the numbered one else.
std::string VariantName(const char* stem, int variant, const char* ext) {
  std::string name = stem;
  if (variant != 1) name += std::to_string(variant);
  return name + ext;
}

// The graphic to use: the ready file, else one made from its source, else
// the setup's default.
std::string FindGraphic(const PassContext& pass, int variant, const char* ready, const char* source_stem,
                        const char* source_ext, int mode, const std::string& fallback) {
  std::string file = VariantName(ready, variant, ".TIF");
  if (FileExists(file)) return file;
  std::string source = VariantName(source_stem, variant, source_ext);
  if (!FileExists(source)) return fallback;
  // A failed conversion is noticed when the cover looks for the file.
  ConvertAttachment(pass, source, file, kLogoFont, mode, FileOrigin::kGateway);
  return file;
}

// Hands out the fax numbers of one job. The first is the lowest number
// without a page-1 file; each later one the next number after the last one
// taken that this job has not taken and no other job holds, so that no job
// writes over another job's pages. 0 when all 999 are taken.
class FaxNumbers {
 public:
  int Next() {
    int start = last_ == 0 ? 0 : last_;
    for (int step = 1; step <= kMaxFaxNumber; ++step) {
      int n = (start + step - 1) % kMaxFaxNumber + 1;
      if (taken_.count(n) || FileExists(FirstPageFile(n))) continue;
      if (last_ == 0) Debug("Next available file name is %s\n", FirstPageFile(n).c_str());
      taken_.insert(n);
      last_ = n;
      return n;
    }
    return 0;
  }

 private:
  std::set<int> taken_;
  int last_ = 0;
};

bool WriteListLine(dos::Stream& list, const std::string& root, int number) {
  // The path, a blank, and the six blank option values.
  std::string line = root + "\\" + FirstPageFile(number) + " " + "             " + "\n";
  return list.Write(line) == line.size();
}

int CountPages(int number) {
  std::vector<dos::FoundFile> found;
  return dos::FindFiles("OUTGOING\\F" + FaxNumberText(number) + "P???.TIF", dos::kAttrNormal, &found);
}

bool WriteCoverText(const PassContext& pass, const ListItem& item, const std::string& header,
                    const std::string& footer, const std::string& own_fax, const std::string& voice,
                    const std::string& date, int total) {
  dos::StreamPtr cover = dos::Stream::Open(kCoverTextFile, "wt");
  if (!cover) return false;
  const std::string rule = "            _____________________________________________________";
  if (FileExists(header)) cover->Printf("@/%s\\%s@/\n", pass.gateway_root.c_str(), header.c_str());
  cover->Printf("%s\n\n", rule.c_str());
  cover->Printf("                 TO:    %s\n", DefuseGraphicsReferences(item.recipient()).c_str());
  cover->Printf("                        Fax:  %s\n", DefuseGraphicsReferences(item.fax_number()).c_str());
  cover->Printf("               FROM:    %s\n",
                DefuseGraphicsReferences(SenderDisplayName(item.sender())).c_str());
  cover->Printf("                        Fax:   %s\n", own_fax.c_str());
  cover->Printf("                        Voice: %s\n", voice.c_str());
  cover->Printf("               DATE:    %s\n", date.c_str());
  if (pass.quality) cover->Printf("               PAGE:    1 of %d \n", total);
  cover->Printf("%s", rule.c_str());
  cover->Printf("\n\n");
  if (FileExists(footer)) cover->Printf("@/%s\\%s@/", pass.gateway_root.c_str(), footer.c_str());
  return cover->Close() == 0;
}

}  // namespace

std::string SenderDisplayName(const std::string& sender) {
  std::string name;
  size_t open = sender.find('(');
  if (open != std::string::npos) {
    size_t close = sender.find(')', open + 1);
    name = sender.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    if (name.size() > kMaxDisplayName) name.resize(kMaxDisplayName);
  }
  return name.size() < 2 ? sender : name;
}

std::string DefuseGraphicsReferences(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == '/') out += ' ';
  }
  return out;
}

namespace {

// The first page-list name no job holds; empty when every one is taken.
std::string FreeListName() {
  for (int n = 1; n <= kMaxListNumber; ++n) {
    std::string candidate = FormatText("OUTGOING\\WP%06d.LST", n);
    if (!FileExists(candidate)) return candidate;
  }
  return std::string();
}

// Converts the item's attachments (and the gateway's trailing page) into
// page files, each fax number in the list; *total counts their pages when
// a cover page is to name it. 0, or the failing step's status.
int ConvertItemFiles(const PassContext& pass, const ListItem& item, const FaxOptions& options,
                     dos::Stream& list, FaxNumbers* numbers, int* total) {
  std::string files = item.file_list();
  size_t own_files_from = std::string::npos;
  if (!pass.quality && FileExists(kTrailingPageFile)) {
    Debug("Appending trialing page file %s\n", kTrailingPageFile);
    own_files_from = SplitFileList(files).size();
    files += std::string(",") + kTrailingPageFile;
  }
  Debug("File_list to convert is:%s\n", files.c_str());

  std::vector<std::string> names = SplitFileList(files);
  for (size_t i = 0; i < names.size(); ++i) {
    Debug(" Prep standard fax transfer COVER:%d MODE:%d FONT:%d\n", options.cover, options.mode, options.font);
    int number = numbers->Next();
    if (number == 0) return kNoFreeFaxNumber;
    if (!WriteListLine(list, pass.gateway_root, number)) return -1;
    FileOrigin origin = i >= own_files_from ? FileOrigin::kGateway : FileOrigin::kMailUser;
    if (origin == FileOrigin::kMailUser && pass::IsGatewayOwnFile(names[i])) {
      pass::TellAdministrator(FormatText("Attachment %s is a file of the gateway: not sent", names[i].c_str()));
      return kAttachmentRefused;
    }
    int status = ConvertAttachment(pass, names[i], FirstPageFile(number), options.font, options.mode, origin);
    if (status != 0) return status;
    if (options.cover != 0) {
      int count = CountPages(number);
      *total += count;
      Debug("%s converts to %d pages -- total now %d pages.\n",
            ("OUTGOING\\F" + FaxNumberText(number) + "P???.TIF").c_str(), count, *total);
    }
  }
  return 0;
}

}  // namespace

int AssembleFaxJob(const PassContext& pass, const ListItem& item, std::string* list_path) {
  std::string default_top;
  std::string default_bottom;
  GetCoverPageFiles(&default_top, &default_bottom);
  FaxOptions options;
  ParseFaxOptions(item.fax_options(), &options);
  std::string voice;
  GetVoiceNumber(&voice);
  std::string own_fax;
  GetServiceFaxNumber(&own_fax, item.service());
  std::string date;
  FormatNow(&date, kTimeStyleCover);
  const int variant = options.cover;

  std::string header;
  std::string footer;
  if (variant != 0) {
    header = FindGraphic(pass, variant, "TOP", "LOGO", ".PCX", 0, default_top);
    footer = FindGraphic(pass, variant, "BOTTOM", "BANNER", ".TXT", 1, default_bottom);
  }

  const std::string list_name = FreeListName();
  *list_path = pass.gateway_root + "\\" + list_name;
  if (list_name.empty()) return -1;
  Debug("Next available list name is %s\n", list_path->c_str());
  dos::StreamPtr list = dos::Stream::Open(list_name, "wt");
  if (!list) return -1;

  FaxNumbers numbers;
  int cover_number = 0;
  int total = 0;
  if (variant != 0) {
    cover_number = numbers.Next();
    if (cover_number == 0) return kNoFreeFaxNumber;
    if (!WriteListLine(*list, pass.gateway_root, cover_number)) return -1;
    total = 1;
  }
  int status = ConvertItemFiles(pass, item, options, *list, &numbers, &total);
  // A list that lacks lines would send the fax without those pages.
  if (list->Close() != 0 && status == 0) status = -1;
  if (variant == 0 || status != 0) return status;

  if (!WriteCoverText(pass, item, header, footer, own_fax, voice, date, total)) return -1;
  ShowMessage("Preparing cover page");
  return ConvertAttachment(pass, kCoverTextFile, FirstPageFile(cover_number), 0, 1, FileOrigin::kGateway);
}

}  // namespace faxgate::gammalink
