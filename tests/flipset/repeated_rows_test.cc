// Rows equal to the row before are copied, not decoded or encoded again:
// through any buffer size (refills and flushes in between) and any number
// of rows a call, the page files hold and give the same as row by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/flipset/page_files.h"
#include "tests/support/temp_site.h"

namespace flipset {
namespace {

using faxgate::testing::TempSite;
using namespace testfiles;

// Runs of equal rows (text dots three lines high, white runs, a random row
// twice) next to rows that differ by one pixel from the row before.
Rows RepeatingRows() {
  Rows rows;
  const Rows text = TextRows(45, 3);
  const Rows noise = RandomRows(6, kFaxLinePixels, 7);
  for (size_t i = 0; i < text.size(); ++i) {
    rows.push_back(text[i]);
    if (i % 9 == 4) {
      // One pixel off the row before: in the middle, late, the last one.
      for (size_t at : {100, 150, 215}) {
        Row nudged = text[i];
        nudged[at] ^= 0x01;
        rows.push_back(nudged);
        rows.push_back(text[i]);
      }
      // Rows whose codes differ in their last byte alone: a last byte of
      // pixels 11000000 and 11000001 is coded bare, 3F and 3E.
      Row ends = text[i];
      ends[215] = 0xC0;
      rows.push_back(ends);
      ends[215] = 0xC1;
      rows.push_back(ends);
    }
    if (i % 11 == 0) {
      rows.push_back(noise[i % noise.size()]);
      rows.push_back(noise[i % noise.size()]);
      rows.push_back(Row(kFaxLineBytes, 0));
      rows.push_back(Row(kFaxLineBytes, 0));
    }
  }
  return rows;
}

// The rows as one pixmap of `batch` rows a call; the rows read back.
template <typename Read>
Rows ReadInBatches(int batch, int width_bytes, Read read) {
  Rows out;
  std::vector<unsigned char> bits(static_cast<size_t>(batch) * static_cast<size_t>(width_bytes));
  for (;;) {
    pixmap pm{width_bytes * 8, batch, width_bytes, 1, 1, bits};
    const int got = read(pm);
    for (int k = 0; k < got; ++k) {
      auto r = pm.Row(k);
      out.emplace_back(r.begin(), r.end());
    }
    if (got < batch) return out;
  }
}

// Hands the 1728-pixel rows to `write`, `batch` rows a call: false when a
// call takes fewer than it was given.
template <typename Write>
bool WriteInBatches(const Rows& rows, int batch, Write write) {
  for (size_t y = 0; y < rows.size(); y += static_cast<size_t>(batch)) {
    const size_t n = std::min(rows.size() - y, static_cast<size_t>(batch));
    std::vector<unsigned char> bits;
    for (size_t k = 0; k < n; ++k) bits.insert(bits.end(), rows[y + k].begin(), rows[y + k].end());
    pixmap pm{kFaxLinePixels, static_cast<int>(n), kFaxLineBytes, 1, 1, bits};
    if (write(pm) != static_cast<int>(n)) return false;
  }
  return true;
}

class RepeatedRowsTest : public ::testing::Test {
 protected:
  TempSite site_;
  const Rows rows_ = RepeatingRows();
  const int batches_[4] = {1, 2, 5, 32};
};

TEST_F(RepeatedRowsTest, PageFilesWrittenAndReadInAnyBatchMatchRowByRow) {
  const std::string expected = CfaxPage(rows_, kCfxFine);  // row by row
  for (int buffer_size : {kCfxMinWriteBuffer, kCfxMinWriteBuffer + 300, 65536}) {
    for (int batch : batches_) {
      SCOPED_TRACE("buffer " + std::to_string(buffer_size) + ", batch " + std::to_string(batch));
      std::vector<unsigned char> buffer(static_cast<size_t>(buffer_size));
      cfxfile f = RecordOver<cfxfile>(buffer);
      f.header.resolution = kCfxFine;
      ASSERT_TRUE(OpenCFXFile(&f, "OUT.001", kCfxCreate));
      ASSERT_TRUE(
          WriteInBatches(rows_, batch, [&](const pixmap& pm) { return WriteCFXLines(&f, pm); }));
      ASSERT_EQ(CloseCFXFile(&f), 0);
      EXPECT_TRUE(site_.ReadFile("KVS/OUT.001") == expected);
    }
  }
  site_.WriteFile("KVS/IN.001", expected);
  // Small buffers (a line must fit) refill between lines, so the codes of
  // the row before are gone.
  for (int buffer_size : {kCfxMinWriteBuffer, kCfxMinWriteBuffer + 61, 65536}) {
    for (int batch : batches_) {
      SCOPED_TRACE("buffer " + std::to_string(buffer_size) + ", batch " + std::to_string(batch));
      std::vector<unsigned char> buffer(static_cast<size_t>(buffer_size));
      cfxfile f = RecordOver<cfxfile>(buffer);
      ASSERT_TRUE(OpenCFXFile(&f, "IN.001", kCfxRead));
      EXPECT_TRUE(ReadInBatches(batch, kFaxLineBytes,
                                [&](const pixmap& pm) { return ReadCFXLines(&f, pm); }) == rows_);
      (void)CloseCFXFile(&f);
    }
  }
  cfxfile m{};
  const std::vector<unsigned char> bytes(expected.begin(), expected.end());
  ASSERT_TRUE(OpenCFXMemory(&m, bytes));
  EXPECT_TRUE(ReadInBatches(7, kFaxLineBytes,
                            [&](const pixmap& pm) { return ReadCFXLines(&m, pm); }) == rows_);
}

TEST_F(RepeatedRowsTest, PcxPagesWrittenAndReadInAnyBatchMatchRowByRow) {
  const std::string expected = PcxPage(rows_);  // row by row
  for (int buffer_size : {2 * kFaxLineBytes, 2 * kFaxLineBytes + 50, 65536}) {
    for (int copies : {1, 2}) {
      for (int batch : batches_) {
        SCOPED_TRACE("buffer " + std::to_string(buffer_size) + ", batch " + std::to_string(batch) +
                     ", copies " + std::to_string(copies));
        std::vector<unsigned char> buffer(static_cast<size_t>(buffer_size));
        pcxfile f = RecordOver<pcxfile>(buffer);
        f.header.winmaxx = kFaxLinePixels - 1;
        ASSERT_TRUE(OpenPCXFile(&f, "OUT.PCX", kPcxCreate));
        ASSERT_TRUE(WriteInBatches(
            rows_, batch, [&](const pixmap& pm) { return WritePCXLineCopies(&f, pm, copies); }));
        ASSERT_EQ(ClosePCXFile(&f), 0);
        Rows back;
        ASSERT_TRUE(ReadPcxPage("OUT.PCX", &back));
        EXPECT_TRUE(back == (copies == 2 ? Doubled(rows_) : rows_));
        if (copies == 1) {
          // The header fields this writer sets differ from the fixture's;
          // the coded lines after it are the same bytes.
          EXPECT_TRUE(site_.ReadFile("KVS/OUT.PCX").substr(kPcxHeadSize) ==
                      expected.substr(kPcxHeadSize));
        }
      }
    }
  }
  site_.WriteFile("KVS/IN.PCX", expected);
  for (int buffer_size : {1, 97, 440, 65536}) {
    for (int batch : batches_) {
      SCOPED_TRACE("buffer " + std::to_string(buffer_size) + ", batch " + std::to_string(batch));
      std::vector<unsigned char> buffer(static_cast<size_t>(buffer_size));
      pcxfile f = RecordOver<pcxfile>(buffer);
      ASSERT_TRUE(OpenPCXFile(&f, "IN.PCX", kPcxRead));
      EXPECT_TRUE(ReadInBatches(batch, kFaxLineBytes,
                                [&](const pixmap& pm) { return ReadPCXLines(&f, pm); }) == rows_);
      (void)ClosePCXFile(&f);
    }
  }
  pcxfile m{};
  const std::vector<unsigned char> bytes(expected.begin(), expected.end());
  ASSERT_TRUE(OpenPCXMemory(&m, bytes));
  EXPECT_TRUE(ReadInBatches(7, kFaxLineBytes,
                            [&](const pixmap& pm) { return ReadPCXLines(&m, pm); }) == rows_);
}

}  // namespace
}  // namespace flipset
