#include "gammalink/dcx_writer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dos/dirsearch.h"
#include "dos/dospath.h"
#include "dos/fileops.h"
#include "dos/stream.h"
#include "gammalink/child_runner.h"
#include "gammalink/toolset.h"
#include "flipset/dcx_format.h"
#include "lib/console.h"
#include "lib/fax_paths.h"
#include "lib/fileutil.h"

namespace faxgate::gammalink {

namespace {

std::string WithExtension(std::string_view name, const char* ext) {
  std::string path(name);
  ChangeExtension(&path, ext);
  return path;
}

// Appends one PCX page of exactly size bytes.
bool AppendPage(dos::Stream& dcx, const std::string& page, int64_t size) {
  dos::StreamPtr in = dos::Stream::Open(page, "rb");
  if (!in) return false;
  std::vector<unsigned char> buf(kDcxCopyBlock);
  int64_t left = size;
  while (left > 0) {
    size_t chunk = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    if (in->Read(buf.data(), chunk) != chunk || dcx.Write(buf.data(), chunk) != chunk) return false;
    left -= static_cast<int64_t>(chunk);
  }
  return true;
}

// The PCX pages of a fax: its ".pcx" name with the last three characters of
// the base name replaced by "???".
std::string PcxPagePattern(const std::string& pcx) {
  dos::PathParts parts;
  dos::SplitPath(pcx, &parts);
  parts.name = parts.name.substr(0, parts.name.size() >= 3 ? parts.name.size() - 3 : 0) + "???";
  return dos::MergePath(parts);
}

// The DCX file of the PCX pages in dir, in their order.
bool WriteDcx(dos::StreamPtr out, const std::string& dir, const std::vector<dos::FoundFile>& pages) {
  std::vector<uint32_t> sizes;
  for (const dos::FoundFile& page : pages) sizes.push_back(static_cast<uint32_t>(page.size));
  const std::vector<unsigned char> table = flipset::EncodeCompactDcxTable(sizes);
  bool ok = out->Write(table.data(), table.size()) == table.size();
  for (size_t i = 0; ok && i < pages.size(); ++i) ok = AppendPage(*out, dir + pages[i].name, pages[i].size);
  if (out->Close() != 0) ok = false;
  return ok;
}

}  // namespace

int MakeDcx(const PassContext& pass, std::string_view name, int* page_count) {
  const std::string root = pass.gateway_root + "\\";
  const std::string first = root + std::string(name);
  const std::string work = pass.gateway_root + "\\incoming\\" + "fax001.tif";
  const std::string tif = root + WithExtension(name, "tif");
  const std::string pcx = root + WithExtension(name, "pcx");

  ShowMessage("Converting TIFF file into fine format, please wait...");
  int status = RunProgram(kFaxcProgram, {"-e", "-v1", first, work});
  if (status != 0) return status;
  ShowMessage("Compressing TIFF file into a pre-PCX format, please wait...");
  status = RunProgram(kFaxcProgram, {"-e", "-v0", "-y1", work, tif});
  if (status != 0) return status;
  // The PCX pages of this fax are found by the pattern of its name: pages an
  // earlier fax of the same local number left must not join them.
  std::string pattern = PcxPagePattern(pcx);
  std::string stale = pattern;
  DeleteFiles(&stale);
  ShowMessage("Converting TIFF file into PCX format, please wait...");
  status = RunProgram(kFaxcProgram, {"-b0", tif, pcx});
  if (status != 0) return status;

  ShowMessage("Compressing PCX files into DCX format, please wait...");
  dos::PathParts parts;
  dos::SplitPath(pcx, &parts);
  const std::string dir = parts.drive + parts.dir;
  std::vector<dos::FoundFile> pages;
  dos::FindFiles(pattern, dos::kAttrNormal, &pages);
  // The page number is in the name: that is the order of the pages.
  std::sort(pages.begin(), pages.end(),
            [](const dos::FoundFile& a, const dos::FoundFile& b) { return a.name < b.name; });
  if (pages.empty()) {
    dos::DeleteFile(pcx);
    return -1;
  }
  if (pages.size() > static_cast<size_t>(kMaxDcxWriterPages)) {
    std::string buffer = pattern;
    DeleteFiles(&buffer);
    return -1;
  }

  // Written aside first: the DCX takes the place of the copied page 1 only
  // when it is whole, so a failure never loses that page.
  const std::string aside = root + WithExtension(name, "$cx");
  dos::StreamPtr out = dos::Stream::Open(aside, "wb");
  if (!out) {
    dos::DeleteFile(pcx);
    return -1;
  }
  if (!WriteDcx(std::move(out), dir, pages) || dos::ReplaceFile(aside, root + WithExtension(name, "dcx")) != 0) {
    dos::DeleteFile(aside);
    return -1;
  }
  if (page_count) *page_count = static_cast<int>(pages.size());
  return 0;
}

}  // namespace faxgate::gammalink
