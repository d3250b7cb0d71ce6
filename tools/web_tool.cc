/*
 * Serves the site's status page and its fax pictures over HTTP, from command line to listening
 * socket. RunWebTool settles the address and token, prepares the dos layer and the gateway
 * folders, then hands over to ServeStatusPage, which blocks while the server runs. Each request
 * passes CheckRequest before it is routed. A load of the page gathers the site afresh and leaves
 * behind a table of picture keys, which later picture requests consult. That table and the
 * thumbnail cache are shared by the request threads, so both are used only with site_mutex held.
 */
#include "tools/web_tool.h"

#include <httplib.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>

#include "boards/pages/fax_page.h"
#include "dos/platform.h"
#include "lib/front_door.h"
#include "tools/site_root.h"
#include "tools/view_pages.h"
#include "tools/view_png.h"
#include "tools/web_status.h"

namespace faxgate::tools {

namespace {

constexpr const char kProgram[] = "faxgate-web";

constexpr const char kUsage[] =
    "usage: faxgate-web [--listen ADDR:PORT] [--token-file FILE]\n"
    "\n"
    "Serves a read-only status page of the site: the OUTLIST and INLIST items\n"
    "(number, recipient, fax number, status, attempts left, notice), the trace\n"
    "log's latest entries, the print queue, the pages the remote machines\n"
    "received, and thumbnails of every page file among them. The page reloads\n"
    "itself; nothing on it changes the site. Run it in the gateway root\n"
    "(FAXGATE_DRIVE_C set, working directory $FAXGATE_DRIVE_C/KVS).\n"
    "\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8025; an IPv6\n"
    "                      address in brackets: [::1]:8025)\n"
    "  --token-file FILE   the access token is the first line of FILE (at\n"
    "                      least 16 characters). Required for any address but\n"
    "                      127.0.0.1 and ::1, since received faxes are private.\n"
    "                      A browser opens http://ADDR:PORT/?token=TOKEN once\n"
    "                      and keeps it in a cookie; scripts send the header\n"
    "                      \"Authorization: Bearer TOKEN\".\n"
    "\n"
    "Exit status: 0 after --help, 1 the site, the token file or the address\n"
    "failed, 2 wrong arguments. Otherwise it serves until stopped.\n";

// The dos layer and the cache are for one thread at a time.
std::mutex site_mutex;

// Set as server defaults, so refusals carry these headers as well as the page and pictures. The
// policy lets a browser load images from this server and inline styles, and nothing else: a script
// or outside resource added to the page would be blocked until the policy is changed too.
void SetSecurityHeaders(httplib::Server* server) {
  server->set_default_headers({
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy",
       "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; frame-ancestors 'none'"},
  });
}

void Refuse(httplib::Response& res, int status, const char* text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

// Runs before routing: Handled sends the response as it stands and no route sees the request,
// Unhandled lets routing go on. The method is checked first, so a POST gets 405 whether or not it
// brings a token.
httplib::Server::HandlerResponse CheckRequest(const std::string& token,
                                              const httplib::Request& req,
                                              httplib::Response& res) {
  if (req.method != "GET" && req.method != "HEAD") {
    res.set_header("Allow", "GET, HEAD");
    Refuse(res, 405, "This page is read-only.\n");
    return httplib::Server::HandlerResponse::Handled;
  }
  OfferedToken offered;
  offered.authorization = req.get_header_value("Authorization");
  offered.cookie = req.get_header_value("Cookie");
  offered.query = req.get_param_value("token");
  if (!RequestAllowed(token, offered)) {
    res.set_header("WWW-Authenticate", "Bearer realm=\"faxgate\"");
    Refuse(res, 401, "An access token is required: open /?token=TOKEN.\n");
    return httplib::Server::HandlerResponse::Handled;
  }
  // A token that came in the address moves into a cookie and out of the
  // address, so it stays out of the browser's history.
  if (!token.empty() && req.has_param("token")) {
    res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + token +
                                     "; Path=/; HttpOnly; SameSite=Strict");
    // Always to the page itself: a path from the request could lead away
    // from this server ("//elsewhere").
    res.set_redirect("/", 303);
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

// What the page last gathered: its pictures' files by key.
struct Shown {
  // Lives as long as the server, so thumbnails decoded for one load of the page serve the next
  // loads and the picture requests.
  PreviewCache cache;
  std::map<std::string, std::string> pictures;
};

// A picture of a file the last page showed is found among its files; the
// lists are read again only for a key that page did not hold.
bool FindPicture(const Shown& shown, const std::string& key, std::string* host_path) {
  auto found = shown.pictures.find(key);
  if (found == shown.pictures.end()) return FindPreviewFile(key, host_path);
  *host_path = found->second;
  return true;
}

// Answers from the cache when it can, and otherwise decodes the file again. Each failure after the
// lookup just leaves png empty, so one test at the end turns them all into a 404.
void ServePicture(Shown* shown, const httplib::Request& req, httplib::Response& res) {
  const bool thumb = req.matches[1] == "thumb";
  const std::string key = req.matches[2];
  // The route admits one to four digits here, so stoi can neither throw nor overflow; "0" does get
  // through and is refused below.
  const int page = std::stoi(req.matches[3]);
  // Held to the end of the function, because the cache entry is used by reference and reading a
  // page file must not overlap another request's.
  std::lock_guard<std::mutex> lock(site_mutex);
  PreviewCache* cache = &shown->cache;
  std::string host_path;
  if (page < 1 || !FindPicture(*shown, key, &host_path)) {
    Refuse(res, 404, "No such page.\n");
    return;
  }
  std::string png;
  // The cache keeps only the first pages of a file. Thumbnail 3 comes from index 2 of the entry,
  // while thumbnail 9 is past kThumbnailsPerFile and is decoded below with the same factor of 8.
  if (thumb && page <= kThumbnailsPerFile) {
    const PreviewCache::Entry& e = cache->Get(host_path);
    if (e.result.ok() && static_cast<size_t>(page) <= e.thumbnails.size())
      png = e.thumbnails[static_cast<size_t>(page - 1)];
  } else {
    std::vector<boards::FaxPage> pages;
    if (ReadPageFile(host_path, &pages).ok() && static_cast<size_t>(page) <= pages.size()) {
      const int factor = thumb ? kThumbnailFactor : kPageViewFactor;
      EncodeGreyPng(ReducePage(pages[static_cast<size_t>(page - 1)], factor), &png).IgnoreError();
    }
  }
  if (png.empty()) {
    Refuse(res, 404, "No such page.\n");
    return;
  }
  res.set_content(png, "image/png");
}

// One line a request, without its query or headers: the token never
// reaches the log.
void LogRequest(const httplib::Request& req, const httplib::Response& res) {
  std::fprintf(stderr, "%s: %s %s %s %d\n", kProgram, req.remote_addr.c_str(),
               req.method.c_str(), req.path.c_str(), res.status);
}


}  // namespace

// The handlers capture options and the locals by reference, which holds because listen_after_bind
// returns only when serving has ended. An empty token is not questioned here; RunWebTool has
// already checked it against the address.
int ServeStatusPage(const WebOptions& options) {
  httplib::Server server;
  Shown shown;
  SetSecurityHeaders(&server);
  server.set_payload_max_length(64 * 1024);
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    return CheckRequest(options.token, req, res);
  });
  server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
    SiteStatus status;
    {
      // The lock covers gathering and the new picture table, not rendering: status belongs to this
      // request alone.
      std::lock_guard<std::mutex> lock(site_mutex);
      CollectSiteStatus(&shown.cache, &status);
      shown.pictures = PictureFiles(status);
    }
    res.set_content(RenderStatusPage(status), "text/html; charset=utf-8");
  });
  // The key may itself contain slashes and runs up to the last one: /thumb/out/3/1/2.png gives
  // "thumb", key "out/3/1" and page 2.
  server.Get(R"(/(thumb|page)/([A-Za-z0-9_./~$-]+)/(\d{1,4})\.png)",
             [&](const httplib::Request& req, httplib::Response& res) {
               ServePicture(&shown, req, res);
             });
  // Also called for refusals made above, so a body already set is kept.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content("Not found.\n", "text/plain; charset=utf-8");
  });
  server.set_logger(LogRequest);
  // Binding comes before the message below, so the address is announced only once it is really
  // held.
  if (!server.bind_to_port(options.listen.host, options.listen.port)) {
    std::fprintf(stderr, "%s: cannot listen on %s port %d\n", kProgram,
                 options.listen.host.c_str(), options.listen.port);
    return 1;
  }
  const bool v6 = options.listen.host.find(':') != std::string::npos;
  std::printf("%s: serving the site at http://%s%s%s:%d/%s\n", kProgram, v6 ? "[" : "",
              options.listen.host.c_str(), v6 ? "]" : "", options.listen.port,
              options.token.empty() ? "" : " (access token required)");
  // When stdout is a pipe or file the line would otherwise sit in the buffer while the next call
  // blocks.
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}

int RunWebTool(int argc, char** argv) {
  std::string listen = kDefaultListen;
  std::string token_file;
  if (ShowHelpIfAsked(argc, argv, kUsage)) return 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // An option given last without its value fails this test and is reported as an unknown
    // argument. When an option is repeated, the later value wins.
    if ((a == "--listen" || a == "--token-file") && i + 1 < argc) {
      (a == "--listen" ? listen : token_file) = argv[++i];
    } else {
      std::fprintf(stderr, "%s: unknown argument \"%s\"\n\n%s", kProgram, argv[i], kUsage);
      return 2;
    }
  }
  WebOptions options;
  Result parsed = ParseListenAddress(listen, &options.listen);
  if (!parsed.ok()) {
    std::fprintf(stderr, "%s: %s\n", kProgram, parsed.what().c_str());
    return 2;
  }
  // A token file makes the token required on loopback addresses too; without one, only a loopback
  // address is accepted.
  if (!token_file.empty()) {
    Result read = ReadTokenFile(token_file, &options.token);
    if (!read.ok()) {
      std::fprintf(stderr, "%s: %s\n", kProgram, read.what().c_str());
      return 1;
    }
  } else if (!IsLoopbackOnly(options.listen.host)) {
    std::fprintf(stderr,
                 "%s: listening on %s needs an access token: received faxes are private.\n"
                 "Put a token of at least %zu characters in a file only you can read and give "
                 "--token-file FILE.\n",
                 kProgram, options.listen.host.c_str(), kMinTokenLength);
    return 2;
  }
  if (dos::InitPlatform(kProgram) != 0) return 1;
  if (!CheckGatewayFolders(kProgram)) return 1;
  return ServeStatusPage(options);
}

}  // namespace faxgate::tools
