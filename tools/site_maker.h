// faxgate-site DIR --board gammalink|cfax [--config FILE]: makes a site in
// a folder, which becomes the drive root, or brings an existing one up to
// date without touching its lists, queues or received faxes.
#ifndef FAXGATE_TOOLS_SITE_MAKER_H_
#define FAXGATE_TOOLS_SITE_MAKER_H_

#include <string>
#include <vector>

#include "lib/result.h"
#include "tools/run_loop.h"
#include "tools/setup_text.h"

namespace faxgate::tools {

// The setup a new site gets without --config: one FAX service.
SetupConfig DefaultSiteConfig(BoardKind board);

// The DOS names the board substitute is installed under, in \GAMMA\ or
// \CFAX\.
std::vector<std::string> BoardProgramNames(BoardKind board);

// The example BOARD.CFG of a new site: a few remote machines.
std::string ExampleBoardSettings();

struct SiteRequest {
  std::string dir;          // host path of the drive root
  BoardKind board = BoardKind::kNone;
  std::string config_text;  // the setup's text form; empty: keep or default
  std::string bin_dir;      // where flipset and the board programs are
};

// Makes or updates the site; one line of what was done per step goes to
// *done. *root gets the drive root's absolute path.
Result MakeSite(const SiteRequest& request, std::vector<std::string>* done, std::string* root);

// The whole program; its exit status: 0 done, 1 failed, 2 bad usage.
int RunSiteMaker(int argc, char** argv);

}  // namespace faxgate::tools

#endif  // FAXGATE_TOOLS_SITE_MAKER_H_
