// The status page in a real browser: headless chromium driven through
// chromedriver loads the page of a site and finds a known item with its
// status and its thumbnail; a server on another address than loopback
// refuses a request without the token.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "boards/pages/page_files.h"
#include "dos/host_dirs.h"
#include "dos/host_file.h"
#include "lib/list_format.h"
#include "lib/transit_list.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_site.h"
#include "tools/list_tool.h"

extern char** environ;

namespace {

using faxgate::testing::TempSite;

constexpr const char kToken[] = "test-token-5f1c9a2e7b";

// A program found on PATH, or empty.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? colon : colon - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return "";
}

// A program running in the background with its output in site files.
class Background {
 public:
  Background(const TempSite& site, std::vector<std::string> argv, const std::string& name)
      : site_(site), out_(name + ".out"), err_(name + ".err") {
    std::vector<char*> a;
    for (std::string& s : argv) a.push_back(s.data());
    a.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, site.Host(out_).c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&fa, 2, site.Host(err_).c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (posix_spawn(&pid_, a[0], &fa, nullptr, a.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Background() { Stop(); }

  // Waits until the program's output holds text; false when it ended first
  // or 10 seconds passed.
  bool WaitForOutput(const std::string& text) {
    for (int i = 0; i < 1000 && pid_ > 0; ++i) {
      if ((site_.ReadFile(out_) + site_.ReadFile(err_)).find(text) != std::string::npos)
        return true;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Waits for the program to end by itself; its exit status.
  int Wait() {
    if (pid_ > 0) {
      int status;
      waitpid(pid_, &status, 0);
      exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return exit_status_;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string err() const { return site_.ReadFile(err_); }

 private:
  const TempSite& site_;
  std::string out_, err_;
  pid_t pid_ = -1;
  int exit_status_ = -1;
};

// A port for this test run that is likely free; a server that finds it
// taken is started again on the next.
int PortNumber(int k) { return 20000 + static_cast<int>(getpid() % 20000) + 7 * k; }

// Starts faxgate-web on the host at a free port; *port gets it.
std::unique_ptr<Background> StartWeb(const TempSite& site, const std::string& host,
                                     std::vector<std::string> extra, int* port) {
  for (int k = 0; k < 20; ++k) {
    *port = PortNumber(k);
    std::vector<std::string> argv = {std::string(FAXGATE_BIN_DIR) + "/faxgate-web", "--listen",
                                     host + ":" + std::to_string(*port)};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto web = std::make_unique<Background>(site, argv, "web");
    if (web->WaitForOutput("serving the site")) return web;
  }
  return nullptr;
}

// One known item: a sent fax of a PCX page, in a site with a print queue
// page.
void MakeSiteWithAKnownItem(const TempSite& site) {
  site.MakeDir("KVS/SETUP");
  site.MakeDir("KVS/TRANSITLIST");
  faxgate::boards::FaxPage page =
      faxgate::boards::FaxPage::White(faxgate::boards::kFaxWidth, 400,
                                      faxgate::boards::Resolution::kFine);
  for (int y = 50; y < 150; ++y) page.row(y)[20] = 0xFF;
  ASSERT_TRUE(faxgate::boards::WritePcx(site.Host("KVS/PLAN.PCX"), page).ok());
  faxgate::tools::AddRequest add;
  add.fax_number = "+1 555 0123";
  add.recipient = "Harbour <Office>";
  add.files = "PLAN.PCX";
  faxgate::ListItem item = faxgate::tools::MakeOutboundItem(add, 7, 1800000000);
  item.set_status(faxgate::kStatusSent);
  item.set_attempts_left(2);
  item.set_text(faxgate::kNoticeTextField, "Confirmed to CSID ACME SALES|  1 items sent");
  dos::StreamPtr list = faxgate::AppendList(faxgate::kOutList);
  ASSERT_TRUE(list);
  ASSERT_EQ(faxgate::WriteList(*list, item), 0);
  ASSERT_EQ(faxgate::CloseList(std::move(list)), 0);
  site.WriteFile("token.txt", std::string(kToken) + "\n");
}

// The string value of a key in a JSON answer, its escapes undone (ASCII
// only, which is all these pages hold).
std::string JsonText(const std::string& json, const std::string& key) {
  const std::string mark = "\"" + key + "\":\"";
  size_t at = json.find(mark);
  if (at == std::string::npos) return "";
  std::string text;
  for (at += mark.size(); at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\' || at + 1 >= json.size()) {
      text += json[at];
      continue;
    }
    char e = json[++at];
    if (e == 'n') text += '\n';
    else if (e == 'u' && at + 4 < json.size()) {
      text += static_cast<char>(std::stoi(json.substr(at + 1, 4), nullptr, 16));
      at += 4;
    } else text += e;
  }
  return text;
}

// A text as a JSON string literal.
std::string JsonQuote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A WebDriver session of headless chromium.
class Browser {
 public:
  explicit Browser(const TempSite& site) : site_(site) {}
  ~Browser() {
    if (!session_.empty()) driver_->Delete("/session/" + session_);
  }

  // Starts chromedriver and a browser session; an error text, or empty.
  std::string Start() {
    const std::string chromium = OnPath("chromium");
    const std::string chromedriver = OnPath("chromedriver");
    if (chromium.empty() || chromedriver.empty())
      return "chromium and chromedriver must be on PATH (tools/install-deps.sh installs them)";
    for (int k = 0; k < 20 && !driver_; ++k) {
      const int port = PortNumber(k) + 3;
      process_ = std::make_unique<Background>(
          site_,
          std::vector<std::string>{chromedriver, "--port=" + std::to_string(port)},
          "chromedriver");
      if (process_->WaitForOutput("successfully")) {
        driver_ = std::make_unique<httplib::Client>("127.0.0.1", port);
        driver_->set_read_timeout(60);
      }
    }
    if (!driver_) return "chromedriver did not start: " + process_->err();
    dos::MakeHostDirectories(site_.Host("profile"));
    std::string args =
        "\"--headless\",\"--disable-gpu\",\"--disable-quic\",\"--no-first-run\","
        "\"--disable-background-networking\",\"--disable-component-update\","
        "\"--disable-sync\",\"--user-data-dir=" + site_.Host("profile") + "\"";
    if (geteuid() == 0) args += ",\"--no-sandbox\"";
    const std::string body = "{\"capabilities\":{\"alwaysMatch\":{\"goog:chromeOptions\":{"
                             "\"binary\":" + JsonQuote(chromium) + ",\"args\":[" + args + "]}}}}";
    auto res = driver_->Post("/session", body, "application/json");
    if (!res || res->status != 200) return "no browser session: " + (res ? res->body : "");
    session_ = JsonText(res->body, "sessionId");
    return session_.empty() ? "no session id in " + res->body : "";
  }

  bool Open(const std::string& url) {
    auto res = driver_->Post("/session/" + session_ + "/url", "{\"url\":" + JsonQuote(url) + "}",
                             "application/json");
    return res && res->status == 200;
  }

  // Runs a script in the page that returns a text; the text.
  std::string Run(const std::string& script) {
    auto res = driver_->Post("/session/" + session_ + "/execute/sync",
                             "{\"script\":" + JsonQuote(script) + ",\"args\":[]}",
                             "application/json");
    return res ? JsonText(res->body, "value") : "";
  }

  // Waits until the page's pictures have loaded (at most 10 seconds).
  void WaitForImages() {
    for (int i = 0; i < 100; ++i) {
      if (Run("return String(Array.from(document.images).every(i => i.complete));") == "true")
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

 private:
  const TempSite& site_;
  std::unique_ptr<Background> process_;
  std::unique_ptr<httplib::Client> driver_;
  std::string session_;
};

// What the page shows of item 7: its cells, and the size of its first
// thumbnail as loaded.
constexpr const char kItemScript[] =
    "var row = document.getElementById('outlist-7');"
    "if (!row) return 'no row';"
    "var c = row.cells;"
    "var img = row.querySelector('img');"
    "return [c[0].innerText, c[1].innerText, c[2].innerText, c[3].innerText, c[4].innerText,"
    " c[5].innerText.replace(/\\n/g, '/'),"
    " img ? img.naturalWidth + 'x' + img.naturalHeight : 'no image'].join('|');";

TEST(WebBrowserTest, ThePageShowsAKnownItemWithItsStatusAndThumbnail) {
  TempSite site;
  MakeSiteWithAKnownItem(site);
  int port = 0;
  auto web = StartWeb(site, "127.0.0.1", {}, &port);
  ASSERT_TRUE(web) << "faxgate-web did not start";
  Browser browser(site);
  const std::string started = browser.Start();
  ASSERT_EQ(started, "");
  ASSERT_TRUE(browser.Open("http://127.0.0.1:" + std::to_string(port) + "/"));
  browser.WaitForImages();
  EXPECT_EQ(browser.Run(kItemScript),
            "7|Harbour <Office>|+1 555 0123|sent|2|Confirmed to CSID ACME SALES/1 items "
            "sent|216x50");
  EXPECT_EQ(browser.Run("return document.querySelector('#inlist .empty').innerText;"),
            "The list does not exist yet.");
  // Reading the page made nothing in the site.
  EXPECT_FALSE(site.Exists("KVS/TRANSITLIST/INLIST"));
}

TEST(WebBrowserTest, AnotherAddressThanLoopbackWantsTheToken) {
  TempSite site;
  MakeSiteWithAKnownItem(site);
  // Without a token the server does not start there at all.
  auto refused = faxgate::testing::RunBuiltProgram(site, "faxgate-web",
                                                   {"--listen", "127.0.0.2:8025"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("needs an access token"), std::string::npos) << refused.err;

  int port = 0;
  auto web = StartWeb(site, "127.0.0.2", {"--token-file", site.Host("token.txt")}, &port);
  ASSERT_TRUE(web) << "faxgate-web did not start on 127.0.0.2";
  httplib::Client client("127.0.0.2", port);
  for (const char* path : {"/", "/thumb/out/7/1/1.png", "/page/out/7/1/1.png"}) {
    auto res = client.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 401) << path;
    EXPECT_EQ(res->body.find("Harbour"), std::string::npos);
  }
  auto wrong = client.Get("/", {{"Authorization", "Bearer test-token-5f1c9a2e7c"}});
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  auto right = client.Get("/", {{"Authorization", std::string("Bearer ") + kToken}});
  ASSERT_TRUE(right);
  EXPECT_EQ(right->status, 200);
  EXPECT_NE(right->body.find("Harbour &lt;Office&gt;"), std::string::npos);
  // Nothing writes through the page.
  auto post = client.Post("/", {{"Authorization", std::string("Bearer ") + kToken}}, "x",
                          "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  // A name that is not among the site's files is no picture.
  auto outside = client.Get("/thumb/queue/..%2F..%2Fetc%2Fpasswd/1.png",
                            {{"Authorization", std::string("Bearer ") + kToken}});
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->status, 404);

  // A token in the address leads back to the page itself, whatever the
  // path, with the token in a cookie.
  auto moved = client.Get(std::string("//elsewhere.example/?token=") + kToken);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 303);
  EXPECT_EQ(moved->get_header_value("Location"), "/");
  EXPECT_NE(moved->get_header_value("Set-Cookie").find(std::string("faxgate_token=") + kToken),
            std::string::npos);

  // A browser given the token once in the address keeps it in a cookie.
  Browser browser(site);
  ASSERT_EQ(browser.Start(), "");
  ASSERT_TRUE(browser.Open("http://127.0.0.2:" + std::to_string(port) + "/?token=" + kToken));
  browser.WaitForImages();
  EXPECT_EQ(browser.Run("return location.search;"), "");
  EXPECT_NE(browser.Run(kItemScript).find("|sent|2|"), std::string::npos);
  web->Stop();
  EXPECT_EQ(web->err().find(kToken), std::string::npos) << web->err();
  EXPECT_NE(web->err().find("GET /thumb/out/7/1/1.png 200"), std::string::npos) << web->err();
}

}  // namespace
