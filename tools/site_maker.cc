/*
 * Makes a site folder with its subfolders, setup files, lists, program links and sample files, or
 * completes an existing one. RunSiteMaker turns the arguments into a SiteRequest, and MakeSite
 * takes the steps in a fixed order, stopping at the first one that fails. The steps look at what
 * is already there and add a line to a shared list of things done, which is printed at the end.
 * Midway MakeSite enters the KVS folder, and the setup and list steps depend on that because they
 * use relative names. The setup they load or write also supplies the fax number for the
 * letterhead.
 */
#include "tools/site_maker.h"

#include <cstdio>
#include <string_view>

#include "boards/pages/documents.h"
#include "boards/pages/page_files.h"
#include "dos/host_dirs.h"
#include "dos/host_file.h"
#include "dos/syserror.h"
#include "lib/front_door.h"
#include "lib/transit_list.h"
#include "tools/setup_files.h"

namespace faxgate::tools {

namespace {

constexpr const char kProgram[] = "faxgate-site";

constexpr const char kUsage[] =
    "usage: faxgate-site DIR --board gammalink|cfax [--config FILE]\n"
    "\n"
    "Makes a site in the folder DIR (made when missing), which becomes the\n"
    "drive root C:. It holds the gateway root KVS\\ with its folders, the setup\n"
    "files, FLIPSET.EXE, the chosen board's programs in GAMMA\\ or CFAX\\ (links\n"
    "to the board substitute under the board's DOS names), BOARD.CFG with a few\n"
    "example remote machines, and cover artwork LOGO.PCX and BANNER.TXT.\n"
    "\n"
    "  --board gammalink|cfax  the fax board of the site\n"
    "  --config FILE           the setup in faxgate-setup's text form\n"
    "                          (faxgate-setup --help shows it); without it a\n"
    "                          new site gets one FAX service and an existing\n"
    "                          site keeps its setup\n"
    "\n"
    "Running it again on a site never touches its lists, queues, received\n"
    "faxes, BOARD.CFG or artwork; it makes what is missing, points links to\n"
    "this build's programs, and rewrites the setup only when --config is given.\n"
    "A program that is a file of the site's own (real board software) stays.\n"
    "\n"
    "The last line of output is the environment to use:\n"
    "  FAXGATE_DRIVE_C=<DIR as an absolute path>\n"
    "then run the programs in DIR/KVS.\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong arguments.\n";

// The site's folders below the drive root, the gateway root first.
constexpr const char* kSiteFolders[] = {"KVS",         "KVS/SETUP",    "KVS/TRANSITLIST",
                                        "KVS/OUTGOING", "KVS/INCOMING", "KVS/OUTTRAY",
                                        "KVS/LOG"};

// The programs we install, by the name of our own program they link to.
constexpr const char* kOurPrograms[] = {"gammalink-board", "cfax-board", "flipset"};

// Call it directly after the failing call: the error number is fetched first, before other work
// can change it. Code 1 becomes exit status 1.
Result SystemError(const std::string& path, const char* what) {
  const int error = dos::LastError();
  return Result::Error(1, path + ": " + what + ": " + dos::ErrorText(error), error);
}

// "/opt/bin/flipset" gives "flipset", and a path without a slash is returned whole.
std::string LastComponent(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Goes by the file name alone, whatever the folder, so a link into another build's folder also
// counts as ours and can be moved to this build.
bool IsOurProgram(const std::string& target) {
  for (const char* name : kOurPrograms)
    if (LastComponent(target) == name) return true;
  return false;
}

// Puts a link to target at link_path. A link to one of our programs is
// pointed at this build; a file or a link of the site's own stays.
Result InstallProgram(const std::string& target, const std::string& link_path,
                      const std::string& shown, std::vector<std::string>* done) {
  // Stays empty when nothing is at link_path yet, which later chooses between "linked" and
  // "re-linked".
  std::string old;
  if (dos::HostEntryExists(link_path)) {
    // A plain file cannot be read as a link, so it lands here together with links to foreign
    // programs. Both are kept, and this counts as success.
    if (dos::ReadHostSymlink(link_path, &old) != 0 || !IsOurProgram(old)) {
      done->push_back("kept " + shown + " (the site's own program)");
      return Result::Ok();
    }
    // An up-to-date link adds nothing to done, so that a run without changes can be reported as
    // such.
    if (old == target) return Result::Ok();
    if (dos::DeleteHostFile(link_path) != 0) return SystemError(link_path, "cannot replace");
  }
  // A symbolic link can be made to a target that does not exist, so without this check the site
  // would get a dead link and no message.
  if (!dos::HostEntryExists(target))
    return Result::Error(1, target + " is missing: build it first (cmake --build build)");
  if (dos::MakeHostSymlink(target, link_path) != 0) return SystemError(link_path, "cannot link");
  done->push_back((old.empty() ? "linked " : "re-linked ") + shown + " -> " + target);
  return Result::Ok();
}

// Writes a host file only when it is missing.
Result WriteIfMissing(const std::string& path, std::string_view bytes, const std::string& shown,
                      std::vector<std::string>* done) {
  // Only the presence of the file counts, not its content, so text edited on the site stays.
  if (dos::HostEntryExists(path)) return Result::Ok();
  if (dos::ReplaceHostFile(path, bytes) != 0) return SystemError(path, "cannot write");
  done->push_back("wrote " + shown);
  return Result::Ok();
}

// A small letterhead for the cover page, drawn with the text font and its
// box-drawing characters (code page 437).
Result WriteLogo(const std::string& path, std::string_view own_number,
                 std::vector<std::string>* done) {
  if (dos::HostEntryExists(path)) return Result::Ok();
  std::string title = "  faxgate fax gateway    fax " + std::string(own_number);
  // Cut or padded to exactly 60 characters, so that the right edge meets the 60-wide rule. The
  // fixed text takes 29, so "+1 555 0100" brings it to 40 and 20 blanks follow.
  if (title.size() > 60) title.resize(60);
  title.resize(60, ' ');
  const std::string rule(60, '\xCD');
  // Three rows of 62 characters: the double-line corners C9 and BB above, C8 and BC below, and the
  // upright BA on both sides of the title.
  const std::string text = "\xC9" + rule + "\xBB\n\xBA" + title + "\xBA\n\xC8" + rule + "\xBC\n";
  boards::TextLayout layout;
  layout.resolution = boards::Resolution::kFine;
  layout.lines_per_page = 0;
  std::vector<boards::FaxPage> pages;
  Result r = boards::RenderText(text, layout, &pages);
  if (!r.ok()) return r;
  // front() needs at least one page, so an empty result has to end here. Only the first page is
  // written.
  if (pages.empty()) return Result::Error(1, path + ": the letterhead has no page");
  r = boards::WritePcx(path, pages.front());
  if (!r.ok()) return r;
  done->push_back("wrote KVS/LOGO.PCX");
  return Result::Ok();
}

Result MakeFolders(const std::string& root, BoardKind board, std::vector<std::string>* done) {
  std::vector<std::string> folders(std::begin(kSiteFolders), std::end(kSiteFolders));
  // Only the chosen board's folder is made; MakeSite has refused kNone before this point.
  folders.push_back(board == BoardKind::kGammaLink ? "GAMMA" : "CFAX");
  for (const std::string& f : folders) {
    const std::string path = root + "/" + f;
    // Folders that exist are passed over and not reported.
    if (dos::HostIsDirectory(path)) continue;
    if (dos::MakeHostDirectories(path) != 0) return SystemError(path, "cannot make the folder");
    done->push_back("made " + f + "/");
  }
  return Result::Ok();
}

// The setup files: written from the config when one is given or when the
// site has none yet; a site's own setup stays otherwise.
Result WriteSetup(const SiteRequest& request, std::vector<std::string>* done,
                  SetupConfig* config) {
  // Relative names, so the current folder must already be KVS.
  const bool have_admin = dos::HostEntryExists("SETUP/ADM.WDP");
  const bool have_services = dos::HostEntryExists("SETUP/SRV.WDP");
  // A setup counts as present only with both files; it also decides between "rewrote" and "wrote"
  // in the report below.
  const bool have = have_admin && have_services;
  std::string error;
  // One setup file without the other is the site's own, half kept: the
  // default setup written over it would lose what it holds.
  if (request.config_text.empty() && have_admin != have_services)
    return Result::Error(1, std::string("KVS/SETUP/") + (have_admin ? "SRV.WDP" : "ADM.WDP") +
                                " is missing: give the setup with --config FILE");
  if (!request.config_text.empty()) {
    // Code 2 makes a faulty config text end the program with the status for wrong arguments.
    if (ParseSetupText(request.config_text, config, &error) != 0)
      return Result::Error(2, "--config: " + error);
  } else if (have) {
    std::string warning;
    // The site's setup is still loaded although nothing is written, because MakeSite takes the fax
    // number for the letterhead from *config.
    if (ReadSetupFiles(config, &error, &warning) != 0) return Result::Error(1, error);
    return Result::Ok();
  } else {
    *config = DefaultSiteConfig(request.board);
  }
  if (WriteSetupFiles(*config, &error) != 0) return Result::Error(1, error);
  done->push_back(std::string(have ? "rewrote" : "wrote") + " KVS/SETUP/ADM.WDP and SRV.WDP");
  return Result::Ok();
}

// The transit lists, each made with its header when missing.
Result MakeLists(std::vector<std::string>* done) {
  for (const char* list : {kOutList, kInList}) {
    // The list names use DOS backslashes. The copy with '/' serves the existence check and the
    // messages, while OpenList gets the DOS name.
    std::string host = list;
    for (char& c : host)
      if (c == '\\') c = '/';
    // A list that exists is not even opened, so its entries cannot be disturbed.
    if (dos::HostEntryExists(host)) continue;
    dos::StreamPtr made = OpenList(list);
    // The move happens only when the list was opened, thanks to the order of the ||. A failed
    // close counts as a failure too.
    if (!made || CloseList(std::move(made)) != 0)
      return Result::Error(1, "KVS/" + host + ": cannot make the list");
    done->push_back("made KVS/" + host);
  }
  return Result::Ok();
}

Result InstallPrograms(const SiteRequest& request, const std::string& root,
                       std::vector<std::string>* done) {
  const bool gamma = request.board == BoardKind::kGammaLink;
  const std::string folder = gamma ? "GAMMA" : "CFAX";
  const std::string board = request.bin_dir + (gamma ? "/gammalink-board" : "/cfax-board");
  // All the board's DOS names become links to the same program, ten for GammaLink and four for
  // CFAX. The first failure ends the loop and leaves the links made so far.
  for (const std::string& name : BoardProgramNames(request.board)) {
    Result r = InstallProgram(board, root + "/" + folder + "/" + name, folder + "/" + name, done);
    if (!r.ok()) return r;
  }
  // FLIPSET.EXE belongs to the gateway, so it goes into KVS and not into the board's folder.
  return InstallProgram(request.bin_dir + "/flipset", root + "/KVS/FLIPSET.EXE",
                        "KVS/FLIPSET.EXE", done);
}

// Takes the first FAX service in file order, judged by its type text and not by its class number.
// Without one the result is empty and the letterhead shows no number.
std::string OwnFaxNumber(const SetupConfig& config) {
  for (const ServiceSettings& s : config.services)
    if (ClassOfType(s.type) == 2) return s.fax_number;
  return "";
}

}  // namespace

// These values go to the setup files without passing through CheckValue, so a change here must
// itself keep to the limits of the text form, such as 8 characters for the service name.
SetupConfig DefaultSiteConfig(BoardKind board) {
  SetupConfig c;
  c.admin.administrator = "ADMIN";
  c.admin.incoming_fax_to = "Both";
  c.admin.printer_driver = "-m1";
  c.admin.watchdog_minutes = "40";
  ServiceSettings fax;
  fax.name = "FAX";
  fax.type = "FAX";
  // Set by hand, because only the text parser derives the class from the type.
  fax.service_class = 2;
  fax.fax_number = "+1 555 0100";
  fax.max_attempts = "3";
  fax.dial_prefix = "";
  fax.voice_number = "+1 555 0101";
  // The GammaLink pass makes TOP.TIF and BOTTOM.TIF from LOGO.PCX and
  // BANNER.TXT itself; the CFAX pass takes the sources directly.
  fax.cover_top = board == BoardKind::kGammaLink ? "TOP.TIF" : "LOGO.PCX";
  fax.cover_bottom = board == BoardKind::kGammaLink ? "BOTTOM.TIF" : "BANNER.TXT";
  c.services.push_back(fax);
  return c;
}

std::vector<std::string> BoardProgramNames(BoardKind board) {
  if (board == BoardKind::kGammaLink)
    return {"GCL.EXE",  "GFQFLUSH.EXE", "FAXC.EXE", "FAXW.EXE", "FAXPCL.EXE",
            "FAXPS.EXE", "FAXE.EXE",    "FAXA.EXE", "FAXV.EXE", "FAXP.EXE"};
  if (board == BoardKind::kCfax)
    return {"CFAXSEND.EXE", "CONVERT.EXE", "SHEETOUT.EXE", "CFAXVIEW.EXE"};
  // For kNone there are no names, so a loop over the result does nothing.
  return {};
}

// The same text for both boards. MakeSite writes it only when BOARD.CFG is missing, so a change
// here does not reach existing sites.
std::string ExampleBoardSettings() {
  return "; The site's simulated telephone line and printer (see the README).\n"
         "; A rule per remote number: the digits dialled (? one digit, * any run)\n"
         "; and how that remote answers. The first rule that matches wins; other\n"
         "; numbers answer as a fax machine that takes every page. What each\n"
         "; remote received is kept in REMOTE\\<digits>\\.\n"
         "[line]\n"
         "line = simulated\n"
         "5550123 = csid \"ACME SALES\"\n"
         "5550150 = csid \"HARBOUR OFFICE\", modem V.29, ecm no\n"
         "5550188 = busy 2, csid \"BUSY DESK\"\n"
         "5550199 = no answer\n"
         "5550177 = voice\n"
         "\n"
         "[print]\n"
         "; Without a command printed faxes go to PRINTED\\ as PDF files.\n"
         "; command = lp -d office\n";
}

Result MakeSite(const SiteRequest& request, std::vector<std::string>* done, std::string* root) {
  // RunSiteMaker checks this too; here it covers other callers, and the steps below rely on a real
  // board.
  if (request.board == BoardKind::kNone) return Result::Error(2, "--board gammalink|cfax is needed");
  if (dos::MakeHostDirectories(request.dir) != 0)
    return SystemError(request.dir, "cannot make the folder");
  // Later steps change the current folder, after which a relative DIR would point somewhere else.
  // The absolute path is also what the caller prints as the drive root.
  if (dos::AbsoluteHostPath(request.dir, root) != 0)
    return SystemError(request.dir, "cannot find the folder");
  const char* other = request.board == BoardKind::kGammaLink ? "/CFAX" : "/GAMMA";
  // Checked before MakeFolders, so a refused run does not leave the site with both board folders.
  // Adding 1 to other skips its slash for the message.
  if (dos::HostIsDirectory(*root + other))
    return Result::Error(1, *root + " already has the " +
                                (request.board == BoardKind::kGammaLink ? "CFAX" : "GammaLink") +
                                " board (" + (other + 1) + "/): a site has one board");
  Result r = MakeFolders(*root, request.board, done);
  if (!r.ok()) return r;
  // Has to follow MakeFolders, which makes KVS. The drive root serves the DOS names and the
  // current folder serves the relative ones.
  if (dos::UseDriveRoot('C', *root) != 0 || dos::ChangeHostDirectory(*root + "/KVS") != 0)
    return SystemError(*root + "/KVS", "cannot enter the gateway root");
  SetupConfig config;
  r = WriteSetup(request, done, &config);
  // Each step runs only while r is good, so r keeps the first failure and done lists what was
  // finished before it.
  if (r.ok()) r = MakeLists(done);
  if (r.ok()) r = InstallPrograms(request, *root, done);
  if (r.ok()) r = WriteIfMissing(*root + "/BOARD.CFG", ExampleBoardSettings(), "BOARD.CFG", done);
  // Needs the config that WriteSetup filled in, whether it was given, read from the site or made
  // by default.
  if (r.ok()) r = WriteLogo(*root + "/KVS/LOGO.PCX", OwnFaxNumber(config), done);
  if (r.ok())
    r = WriteIfMissing(*root + "/KVS/BANNER.TXT",
                       "Sent through the faxgate gateway. If pages are missing, please call us.\r\n",
                       "KVS/BANNER.TXT", done);
  return r;
}

int RunSiteMaker(int argc, char** argv) {
  if (ShowHelpIfAsked(argc, argv, kUsage)) return 0;
  SiteRequest request;
  std::string config_file;
  std::string board;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // An option in last place has no value to take, so it falls through to the unknown argument
    // message.
    if ((a == "--board" || a == "--config") && i + 1 < argc) {
      (a == "--board" ? board : config_file) = argv[++i];
    } else if (request.dir.empty() && !a.empty() && a[0] != '-') {
      request.dir = argv[i];
    } else {
      std::fprintf(stderr, "%s: unknown argument \"%s\"\n\n%s", kProgram, argv[i], kUsage);
      return 2;
    }
  }
  if (board == "gammalink") request.board = BoardKind::kGammaLink;
  else if (board == "cfax") request.board = BoardKind::kCfax;
  if (request.dir.empty() || request.board == BoardKind::kNone) {
    std::fprintf(stderr, "%s: DIR and --board gammalink|cfax are needed\n\n%s", kProgram, kUsage);
    return 2;
  }
  if (!config_file.empty()) {
    // Read before MakeSite changes the current folder, so a relative name means the folder the
    // user is in. The size limit passed is 1 << 20, or 1048576 bytes.
    if (dos::ReadHostFile(config_file, 1 << 20, &request.config_text) != 0) {
      std::fprintf(stderr, "%s: %s: cannot read: %s\n", kProgram, config_file.c_str(),
                   dos::LastErrorText().c_str());
      return 1;
    }
    // WriteSetup takes an empty text to mean that no --config was given. An empty file must stop
    // here, or the site would quietly keep its old setup or get the default one.
    if (request.config_text.empty()) {
      std::fprintf(stderr, "%s: %s is empty\n", kProgram, config_file.c_str());
      return 2;
    }
  }
  // The links will point at the programs in the folder this program runs from.
  if (dos::SelfProgramFolder(&request.bin_dir) != 0) {
    std::fprintf(stderr, "%s: cannot find its own program: %s\n", kProgram,
                 dos::LastErrorText().c_str());
    return 1;
  }
  std::vector<std::string> done;
  std::string root;
  Result r = MakeSite(request, &done, &root);
  // Printed before the result is looked at, so after a failure the user still sees which steps
  // took effect.
  for (const std::string& line : done) std::printf("%s: %s\n", kProgram, line.c_str());
  if (!r.ok()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, r.what().c_str());
    // Only code 2 keeps its meaning as the exit status; other failures become 1.
    return r.code() == 2 ? 2 : 1;
  }
  if (done.empty()) std::printf("%s: the site is complete; nothing changed\n", kProgram);
  std::printf("%s: run the programs in %s/KVS with\n", kProgram, root.c_str());
  // Must stay the last line and without the program name in front, since the usage text promises
  // the bare setting there.
  std::printf("FAXGATE_DRIVE_C=%s\n", root.c_str());
  return 0;
}

}  // namespace faxgate::tools
