// A site for the GammaLink board's own tests: drive C: with the gateway
// root KVS\ as working directory and the board's folder GAMMA\, and fax
// pages to feed it.
#ifndef FAXGATE_TESTS_BOARDS_GAMMALINK_BOARD_SITE_H_
#define FAXGATE_TESTS_BOARDS_GAMMALINK_BOARD_SITE_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "boards/gammalink/queue_store.h"
#include "boards/pages/fax_page.h"
#include "boards/pages/page_files.h"
#include "tests/support/temp_site.h"

namespace faxgate::testing {

// A page with a black bar whose place depends on seed, so that pages can
// be told apart by their pixels.
inline boards::FaxPage MarkedPage(int seed, boards::Resolution res = boards::Resolution::kFine, int height = 300) {
  boards::FaxPage p = boards::FaxPage::White(boards::kFaxWidth, height, res);
  for (int y = 10 + seed * 7; y < 30 + seed * 7 && y < height; ++y) {
    for (int x = 8 * seed; x < 8 * seed + 400; ++x) p.row(y)[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
  }
  return p;
}

inline bool HasInk(const boards::FaxPage& p) {
  for (unsigned char c : p.bits) {
    if (c) return true;
  }
  return false;
}

inline bool SamePixels(const boards::FaxPage& a, const boards::FaxPage& b) {
  return a.width == b.width && a.height == b.height && a.bits == b.bits;
}

// True when the page holds the image's rows, one after another, from its
// left edge.
inline bool ContainsRows(const boards::FaxPage& page, const boards::FaxPage& image) {
  for (int top = 0; top + image.height <= page.height; ++top) {
    bool same = true;
    for (int y = 0; y < image.height && same; ++y) {
      same = std::equal(image.row(y), image.row(y) + image.row_bytes(), page.row(top + y));
    }
    if (same) return true;
  }
  return false;
}

class BoardSite {
 public:
  BoardSite() {
    site_.MakeDir("GAMMA");
    site_.MakeDir("KVS/OUTGOING");
  }
  TempSite& site() { return site_; }
  const TempSite& site() const { return site_; }

  // Writes pages as a fax TIFF at a path relative to the drive root.
  void WriteTiff(const std::string& rel, const std::vector<boards::FaxPage>& pages) {
    site_.WriteFile(rel, "");
    ASSERT_TRUE(boards::WriteFaxTiff(site_.Host(rel), pages, boards::FaxCoding::kG4).ok()) << rel;
  }
  std::vector<boards::FaxPage> ReadTiff(const std::string& rel) const {
    std::vector<boards::FaxPage> pages;
    EXPECT_TRUE(boards::ReadFaxTiff(site_.Host(rel), &pages).ok()) << rel;
    return pages;
  }

  // The store's records, read as the board reads them.
  std::vector<gammalink::QueueRecord> Records() const {
    boards::gamma::QueueStore store;
    EXPECT_TRUE(boards::gamma::LoadStore(&store).ok());
    return store.records;
  }
  std::string Read(const std::string& rel) const { return site_.ReadFile(rel); }
  void Write(const std::string& rel, const std::string& bytes) { site_.WriteFile(rel, bytes); }
  bool Exists(const std::string& rel) const { return site_.Exists(rel); }

 private:
  TempSite site_;
};

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_BOARDS_GAMMALINK_BOARD_SITE_H_
