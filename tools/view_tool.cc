/*
 * Runs the faxgate-view command: reads all pages of the input, then writes one PNG a page and a
 * contact sheet into the output folder. WritePictures does the work and stops at the first
 * failure, adding each path to the caller's list once its file is written. RunViewTool prints that
 * list and turns the result into the exit status.
 */
#include "tools/view_tool.h"

#include <cstdio>

#include "boards/pages/page_files.h"
#include "dos/host_dirs.h"
#include "dos/host_file.h"
#include "dos/syserror.h"
#include "lib/front_door.h"
#include "tools/view_pages.h"
#include "tools/view_png.h"

namespace faxgate::tools {

namespace {

constexpr const char kProgram[] = "faxgate-view";

constexpr const char kUsage[] =
    "usage: faxgate-view INPUT OUTDIR\n"
    "\n"
    "Turns the pages of a fax file into PNG pictures a person can look at:\n"
    "a DCX file, a PCX page, a CFAX page file, a CFAX file set (named by its\n"
    "base name, without the .001), or a fax TIFF. The kind is taken from the\n"
    "file's content. INPUT and OUTDIR are host paths; no site is needed.\n"
    "\n"
    "Writes OUTDIR/<base>-001.png, -002.png, ... one a page at the page's own\n"
    "pixels (1728 wide; a standard page has its rows doubled, so every picture\n"
    "is at 196 lines per inch), black ink on white, and OUTDIR/<base>-sheet.png\n"
    "with all pages side by side. <base> is INPUT's name without its extension.\n"
    "OUTDIR is made when missing. Prints the path of every picture written.\n"
    "\n"
    "Exit status: 0 done, 1 the input could not be read or a picture not\n"
    "written, 2 wrong arguments.\n";

// The number has at least three digits, so names sort in page order up to the 999 pages
// WritePictures accepts.
std::string PagePictureName(const std::string& outdir, const std::string& base, int page) {
  char number[16];
  std::snprintf(number, sizeof number, "-%03d.png", page);
  return outdir + "/" + base + number;
}

}  // namespace

std::string PictureBaseName(std::string_view input) {
  while (input.size() > 1 && input.back() == '/') input.remove_suffix(1);
  size_t slash = input.rfind('/');
  std::string_view name = slash == std::string_view::npos ? input : input.substr(slash + 1);
  // Looked for in the last component only, so a dot in a folder's name does not count. Only the
  // last extension goes (\"a.b.dcx\" gives \"a.b\"), and a name whose only dot comes first, such
  // as \".fax\", is kept whole.
  size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

Result WritePictures(const std::string& input, const std::string& outdir,
                     std::vector<std::string>* written) {
  std::vector<boards::FaxPage> pages;
  // Read before the folder is made, so an input that cannot be read leaves no empty OUTDIR behind.
  Result read = ReadPageFile(input, &pages);
  if (!read.ok()) return read;
  if (pages.empty()) return Result::Error(1, input + ": the file holds no pages");
  if (pages.size() > 999) return Result::Error(1, input + ": more than 999 pages");
  if (dos::MakeHostDirectories(outdir) != 0) {
    // Fetched once, before the message is put together, so that the text and the code in the
    // Result speak of the same error.
    const int error = dos::LastError();
    return Result::Error(1, outdir + ": cannot make the folder: " + dos::ErrorText(error), error);
  }
  const std::string base = PictureBaseName(input);
  for (size_t i = 0; i < pages.size(); ++i) {
    std::string path = PagePictureName(outdir, base, static_cast<int>(i + 1));
    Result w = boards::WritePng(path, pages[i]);
    // Pictures already written stay on disk and in *written.
    if (!w.ok()) return w;
    written->push_back(path);
  }
  std::string sheet;
  Result made = EncodeContactSheet(pages, &sheet);
  // The sheet's own messages do not say which input they are about, so its name is put in front.
  if (!made.ok()) return Result::Error(1, input + ": " + made.what());
  const std::string sheet_path = outdir + "/" + base + "-sheet.png";
  if (dos::ReplaceHostFile(sheet_path, sheet) != 0) {
    const int error = dos::LastError();
    return Result::Error(1, sheet_path + ": cannot write: " + dos::ErrorText(error), error);
  }
  written->push_back(sheet_path);
  return Result::Ok();
}

int RunViewTool(int argc, char** argv) {
  // Comes before the count of arguments, since a lone help switch would fail that test.
  if (ShowHelpIfAsked(argc, argv, kUsage)) return 0;
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<std::string> written;
  Result r = WritePictures(argv[1], argv[2], &written);
  // Printed on failure too: the caller learns which pictures were made before the error.
  for (const std::string& path : written) std::printf("%s\n", path.c_str());
  if (!r.ok()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, r.what().c_str());
    return 1;
  }
  return 0;
}

}  // namespace faxgate::tools
