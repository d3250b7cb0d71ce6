// What the status page gathers from a site and how it shows it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include <utime.h>

#include "boards/pages/page_files.h"
#include "lib/list_format.h"
#include "lib/transit_list.h"
#include "tests/support/temp_site.h"
#include "tools/list_tool.h"
#include "tools/web_status.h"

namespace {

using faxgate::testing::TempSite;
using faxgate::tools::FindPreviewFile;
using faxgate::tools::PreviewCache;
using faxgate::tools::SiteStatus;

// Numbers the items from 1 on each call and gives them all the same files and notice. An ASSERT_*
// that fails here returns only from this helper, so the calling test goes on and meets the short
// list in its own checks.
void AppendItems(int count, const std::string& files, const std::string& notice) {
  dos::StreamPtr list = faxgate::AppendList(faxgate::kOutList);
  ASSERT_TRUE(list);
  for (int n = 1; n <= count; ++n) {
    faxgate::tools::AddRequest add;
    add.fax_number = "555 01" + std::to_string(n);
    add.files = files;
    faxgate::ListItem item = faxgate::tools::MakeOutboundItem(add, static_cast<int16_t>(n), 0);
    item.set_text(faxgate::kNoticeTextField, notice);
    ASSERT_EQ(faxgate::WriteList(*list, item), 0);
  }
  // The stream is given up to CloseList, and its result is checked too, so a failure at closing is
  // not mistaken for a written list.
  ASSERT_EQ(faxgate::CloseList(std::move(list)), 0);
}

TEST(WebStatusTest, ALongListShowsItsLastItems) {
  TempSite site;
  site.MakeDir("KVS/TRANSITLIST");
  // 205 items are five more than the page shows. The one notice carries a bar, markup and two
  // Latin-1 bytes, so a single search of the page below covers all three conversions.
  AppendItems(205, "", "first line|second <b>line</b> \xE9t\xE9");
  PreviewCache cache;
  SiteStatus status;
  faxgate::tools::CollectSiteStatus(&cache, &status);
  ASSERT_EQ(status.outlist.items.size(), 200u);
  EXPECT_EQ(status.outlist.total, 205);
  // The oldest items are the ones left out: 205 - 200 = 5, so the first item kept is number 6.
  EXPECT_EQ(status.outlist.items.front().number, 6);
  EXPECT_FALSE(status.inlist.present);
  const std::string page = faxgate::tools::RenderStatusPage(status);
  EXPECT_NE(page.find("The last 200 of 205 items."), std::string::npos);
  // Item 5 is the last one left out. The closing quote belongs to the search, since without it
  // outlist-50 would match as well.
  EXPECT_EQ(page.find("id=\"outlist-5\""), std::string::npos);
  // The notice's bar is a line break; its text is escaped and Latin-1 becomes UTF-8.
  EXPECT_NE(page.find("first line<br>second &lt;b&gt;line&lt;/b&gt; \xC3\xA9t\xC3\xA9"),
            std::string::npos);
  EXPECT_NE(page.find("<meta http-equiv=\"refresh\" content=\"10\">"), std::string::npos);
  // Gathering made nothing.
  EXPECT_FALSE(site.Exists("KVS/TRANSITLIST/INLIST"));
}

TEST(WebStatusTest, ACfaxSetIsKeptInTheCacheUntilItsPagesChange) {
  TempSite site;
  const faxgate::boards::FaxPage page = faxgate::boards::FaxPage::White(
      faxgate::boards::kFaxWidth, 100, faxgate::boards::Resolution::kFine);
  const std::vector<faxgate::boards::FaxPage> two = {page, page};
  ASSERT_TRUE(faxgate::boards::WriteCfaxSet(site.Host("A001"), two).ok());
  PreviewCache cache;
  // The entry is held by reference, and a later Get for the same set may renew it. That is why the
  // size is copied to a plain value before Get is called again.
  const PreviewCache::Entry& first = cache.Get(site.Host("A001"));
  ASSERT_TRUE(first.result.ok()) << first.result.what();
  EXPECT_EQ(first.pages, 2);
  // Stamped, so a reload does not decode it again.
  EXPECT_GE(first.size, 0);
  const long long stamped = first.size;
  EXPECT_EQ(cache.Get(site.Host("A001")).size, stamped);
  // A page more is a new set.
  const std::vector<faxgate::boards::FaxPage> three = {page, page, page};
  // The longer set replaces the first under the same name, so only what the cache notes about the
  // files can tell the two apart.
  ASSERT_TRUE(faxgate::boards::WriteCfaxSet(site.Host("A001"), three).ok());
  const PreviewCache::Entry& again = cache.Get(site.Host("A001"));
  EXPECT_EQ(again.pages, 3);
  // The page count shows that the new set was read, and the changed size shows that the entry was
  // stamped anew.
  EXPECT_NE(again.size, stamped);
}

// Checks the lookup of a picture by its key, then that the gathered status offers pictures under
// those same keys and host paths.
TEST(WebStatusTest, PictureKeysNameOnlyTheSitesOwnPageFiles) {
  TempSite site;
  site.MakeDir("KVS/TRANSITLIST");
  site.MakeDir("KVS/OUTTRAY");
  const faxgate::boards::FaxPage page = faxgate::boards::FaxPage::White(
      faxgate::boards::kFaxWidth, 100, faxgate::boards::Resolution::kFine);
  ASSERT_TRUE(faxgate::boards::WritePcx(site.Host("KVS/OUTTRAY/A001P001.PCX"), page).ok());
  ASSERT_TRUE(faxgate::boards::WritePcx(site.Host("KVS/PLAN.PCX"), page).ok());
  site.WriteFile("outside.pcx", site.ReadFile("KVS/PLAN.PCX"));
  // The three names become out/1/1 to out/1/3, with item and file both counted from 1. The first
  // is relative to KVS, the second is on a drive this site does not have, and the third has more
  // parent steps than there are folders above KVS.
  AppendItems(1, "PLAN.PCX,D:\\PLAN.PCX,..\\..\\..\\outside.pcx", "");
  std::string host;
  // Keys past the end belong here too: out/1/4 is one file too many, out/2/1 one item too many,
  // and in/1/1 asks for a list that was never written.
  struct Case {
    const char* key;
    const char* found;  // relative to the drive root, or nullptr
  } cases[] = {
      {"out/1/1", "KVS/PLAN.PCX"},
      {"out/1/2", nullptr},  // another drive
      {"out/1/3", "outside.pcx"},  // climbs no higher than the drive root
      {"out/1/4", nullptr},
      {"out/2/1", nullptr},
      {"in/1/1", nullptr},
      {"queue/A001P001.PCX", "KVS/OUTTRAY/A001P001.PCX"},
      {"queue/a001p001.pcx", nullptr},  // only the name as the site holds it
      {"queue/../PLAN.PCX", nullptr},
      {"remote/5550123/CALL0001.TIF", nullptr},
      {"etc/passwd", nullptr},
  };
  for (const Case& c : cases) {
    // The string serves every row, so it is emptied first; otherwise a path left by an earlier row
    // could pass for this one's.
    host.clear();
    EXPECT_EQ(FindPreviewFile(c.key, &host), c.found != nullptr) << c.key;
    if (c.found) {
      EXPECT_EQ(host, site.Host(c.found)) << c.key;
    }
  }
  PreviewCache cache;
  SiteStatus status;
  faxgate::tools::CollectSiteStatus(&cache, &status);
  ASSERT_EQ(status.outlist.items.size(), 1u);
  ASSERT_EQ(status.outlist.items[0].files.size(), 3u);
  EXPECT_EQ(status.outlist.items[0].files[0].pages, 1);
  // A file that cannot be shown still counts among the item's three files, but its key is empty.
  EXPECT_EQ(status.outlist.items[0].files[1].key, "");
  ASSERT_EQ(status.print_queue.size(), 1u);
  EXPECT_EQ(status.print_queue[0].file.key, "queue/A001P001.PCX");
  // The pictures of the page are found where the lookup above finds them.
  const std::map<std::string, std::string> pictures = faxgate::tools::PictureFiles(status);
  // out/1/2 is missing here because its file has no key, so three files and one queued page give
  // three pictures.
  const std::map<std::string, std::string> expected = {
      {"out/1/1", site.Host("KVS/PLAN.PCX")},
      {"out/1/3", site.Host("outside.pcx")},
      {"queue/A001P001.PCX", site.Host("KVS/OUTTRAY/A001P001.PCX")}};
  EXPECT_EQ(pictures, expected);
}

TEST(WebStatusTest, RemoteMachinesAreShownInTheOrderOfTheirNumbers) {
  TempSite site;
  site.MakeDir("KVS");
  // The folder with the higher number had its last call first.
  for (const char* number : {"5550300", "5550100", "5550200"}) {
    site.MakeDir(std::string("REMOTE/") + number);
    site.WriteFile(std::string("REMOTE/") + number + "/CALLS", "1");
  }
  // The time is set after CALLS is written, because creating a file in a folder renews the
  // folder's own time. 5550300 is now both the first made and the oldest, so an order by creation
  // or by age would put it first and fail below.
  struct utimbuf old_times = {1000000000, 1000000000};
  ASSERT_EQ(utime(site.Host("REMOTE/5550300").c_str(), &old_times), 0);
  PreviewCache cache;
  SiteStatus status;
  faxgate::tools::CollectSiteStatus(&cache, &status);
  ASSERT_EQ(status.remotes.size(), 3u);
  EXPECT_EQ(status.remotes[0].number, "5550100");
  EXPECT_EQ(status.remotes[1].number, "5550200");
  EXPECT_EQ(status.remotes[2].number, "5550300");
}

}  // namespace
