// faxgate-view INPUT OUTDIR: a fax file's pages as PNG pictures.
#ifndef FAXGATE_TOOLS_VIEW_TOOL_H_
#define FAXGATE_TOOLS_VIEW_TOOL_H_

#include <string>
#include <string_view>
#include <vector>

#include "lib/result.h"

namespace faxgate::tools {

// The name the pictures of an input are named after: its last path
// component without its extension ("in/FAX0001.DCX" gives "FAX0001").
std::string PictureBaseName(std::string_view input);

// Writes OUTDIR/<base>-001.png ... (one a page, at the page's own pixels,
// standard pages with their rows doubled) and OUTDIR/<base>-sheet.png (all
// pages reduced, side by side); OUTDIR is made when missing. The paths
// written, pages first, go to *written.
Result WritePictures(const std::string& input, const std::string& outdir,
                     std::vector<std::string>* written);

// The whole program; its exit status: 0 done, 1 failed, 2 bad usage.
int RunViewTool(int argc, char** argv);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_VIEW_TOOL_H_
