// A CFAX site whose board is our own: \CFAX\CONVERT.EXE, CFAXSEND.EXE,
// SHEETOUT.EXE and CFAXVIEW.EXE are links to cfax-board, \KVS\FLIPSET.EXE
// to flipset; the line takes its outcomes from BOARD.CFG's rules. With
// images made by netpbm and pages read back by the page maker.
#ifndef FAXGATE_TESTS_BOARDS_CFAX_BOARD_SITE_H_
#define FAXGATE_TESTS_BOARDS_CFAX_BOARD_SITE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "boards/line/board_settings.h"
#include "boards/pages/documents.h"
#include "boards/pages/fax_page.h"
#include "boards/pages/page_files.h"
#include "tests/cfax/cfax_site.h"

namespace faxgate::testing {

// A black-and-white picture: width x height, black where ink(x, y).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<bool> black;
  bool at(int x, int y) const { return black[static_cast<size_t>(y) * width + x]; }
};

// A picture that no two rows or columns share: rectangles and a diagonal.
inline Picture TestPicture(int width, int height) {
  Picture p{width, height, std::vector<bool>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool ink = (x > 10 && x < 60 && y > 5 && y < 25) || x == y || (x + 3 * y) % 97 == 0;
      p.black[static_cast<size_t>(y) * width + x] = ink;
    }
  }
  return p;
}

// The picture at fine resolution from standard: each row twice.
inline Picture DoubledRows(const Picture& p) {
  Picture d{p.width, 2 * p.height, {}};
  for (int y = 0; y < d.height; ++y)
    for (int x = 0; x < p.width; ++x) d.black.push_back(p.at(x, y / 2));
  return d;
}

// The picture at standard resolution from fine: each pair of rows as one,
// black where either is; an odd last row alone.
inline Picture MergedRows(const Picture& p) {
  Picture m{p.width, (p.height + 1) / 2, {}};
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < p.width; ++x)
      m.black.push_back(p.at(x, 2 * y) || (2 * y + 1 < p.height && p.at(x, 2 * y + 1)));
  return m;
}

// The picture as a raw PBM (P4).
inline std::string PbmBytes(const Picture& p) {
  std::string out = "P4\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
  const int row_bytes = (p.width + 7) / 8;
  for (int y = 0; y < p.height; ++y) {
    std::string row(static_cast<size_t>(row_bytes), '\0');
    for (int x = 0; x < p.width; ++x)
      if (p.at(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
    out += row;
  }
  return out;
}

// Black pixels of a page.
inline long Ink(const boards::FaxPage& page) {
  long n = 0;
  for (unsigned char b : page.bits) n += __builtin_popcount(b);
  return n;
}

// Black pixels of rows [from, to) of a page.
inline long InkIn(const boards::FaxPage& page, int from, int to) {
  long n = 0;
  for (int y = from; y < to && y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) n += page.pixel(x, y);
  return n;
}

// True when the page holds the picture at its top left and is white
// everywhere else.
inline bool HoldsPicture(const boards::FaxPage& page, const Picture& p) {
  if (page.width < p.width || page.height < p.height) return false;
  long outside = Ink(page);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (page.pixel(x, y) != p.at(x, y)) return false;
      if (p.at(x, y)) --outside;
    }
  }
  return outside == 0;
}

// True when the page holds the picture at its left edge from row top on
// (whatever else it holds).
inline bool StartsWithPicture(const boards::FaxPage& page, const Picture& p, int top = 0) {
  if (page.width < p.width || page.height < top + p.height) return false;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (page.pixel(x, top + y) != p.at(x, y)) return false;
  return true;
}

class BoardSite : public CfaxSite {
 public:
  BoardSite() {
    for (const char* program : {"CONVERT.EXE", "CFAXSEND.EXE", "SHEETOUT.EXE", "CFAXVIEW.EXE"}) {
      Link("cfax-board", std::string("CFAX/") + program);
    }
    Link("flipset", "KVS/FLIPSET.EXE");
    Board("[line]\nline = rules\n");
  }

  // BOARD.CFG in the drive root.
  void Board(const std::string& text) { site().WriteFile("BOARD.CFG", text); }

  // A PCX of the picture made by netpbm, at the vertical resolution given.
  void WritePcx(const std::string& relative, const Picture& p, int vertical_dpi) {
    site().WriteFile("pic.pbm", PbmBytes(p));
    RunResult r = RunShellCommand(site(), "ppmtopcx " + ShellQuote(site().Host("pic.pbm")));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string pcx = r.out;
    ASSERT_GE(pcx.size(), 128u);
    pcx[12] = static_cast<char>(204);  // horizontal dpi
    pcx[13] = 0;
    pcx[14] = static_cast<char>(vertical_dpi & 0xFF);
    pcx[15] = static_cast<char>(vertical_dpi >> 8);
    site().WriteFile(relative, pcx);
  }

  // A DCX of the pictures' PCX files (as WritePcx makes them).
  void WriteDcx(const std::string& relative, const std::vector<Picture>& pictures,
                int vertical_dpi) {
    std::string head(4100, '\0');
    std::string body;
    for (size_t i = 0; i < pictures.size(); ++i) {
      WritePcx("page.pcx", pictures[i], vertical_dpi);
      const uint32_t at = static_cast<uint32_t>(head.size() + body.size());
      for (int b = 0; b < 4; ++b) head[4 * (i + 1) + b] = static_cast<char>(at >> (8 * b));
      body += site().ReadFile("page.pcx");
    }
    const uint32_t magic = 987654321;
    for (int b = 0; b < 4; ++b) head[b] = static_cast<char>(magic >> (8 * b));
    site().WriteFile(relative, head + body);
  }

  // Runs a board program through its link, in a folder relative to the
  // drive root ("CFAX", "KVS").
  RunResult RunBoard(const std::string& folder, const std::string& program,
                     const std::vector<std::string>& args) {
    std::string cmd = "cd " + ShellQuote(site().Host(folder)) + " && " +
                      ShellQuote(site().Host("CFAX/" + program));
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    return RunShellCommand(site(), cmd + " </dev/null");
  }

  // The pages a remote received on one call (CALLnnnn.TIF of its folder).
  std::vector<boards::FaxPage> RemotePages(const std::string& digits, int call) {
    char name[32];
    std::snprintf(name, sizeof name, "REMOTE/%s/CALL%04d.TIF", digits.c_str(), call);
    std::vector<boards::FaxPage> pages;
    Result r = boards::ReadFaxTiff(site().Host(name), &pages);
    EXPECT_TRUE(r.ok()) << r.what();
    return pages;
  }

  // The calls a remote's folder holds pages of.
  std::vector<std::string> RemoteCalls(const std::string& digits) {
    std::vector<std::string> calls;
    for (const std::string& f : Files("REMOTE/" + digits))
      if (f.rfind("CALL0", 0) == 0) calls.push_back(f);
    return calls;
  }

 private:
  void Link(const std::string& program, const std::string& relative) {
    std::filesystem::remove(site().Host(relative));
    std::filesystem::create_symlink(std::string(FAXGATE_BIN_DIR) + "/" + program,
                                    site().Host(relative));
  }
};

}  // namespace faxgate::testing

#endif  // FAXGATE_TESTS_BOARDS_CFAX_BOARD_SITE_H_
