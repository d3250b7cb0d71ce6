/*
 * Checks buffered DOS streams by comparing what a caller sees through a Stream with the bytes on
 * disk, which TempSite reads and writes separately. Text mode writes a line feed as CRLF, reads
 * CRLF as a line feed and takes Ctrl-Z as the end; binary mode passes bytes unchanged.
 * WriteFileAs() and ReadFileAs() each cover a full open, transfer and close, and the reader's
 * chunk size lets one file be read along several paths. Tests that inject faults clear them before
 * going on, so that a fault does not reach the next case.
 */
#include "dos/stream.h"

#include <errno.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dos/faults.h"
#include "dos/handle.h"
#include "tests/support/temp_site.h"

namespace dos {
namespace {

using faxgate::testing::TempSite;

// Must equal the real buffer size. The carriage return test puts its CR at offset 65535, and the
// full disk test expects exactly 65536 bytes to have been written; with another value they would
// miss the block's edge.
constexpr size_t kBlock = 64 * 1024;  // the stream's buffer

// Reads the rest of a stream in pieces of `chunk` bytes.
std::string ReadAll(Stream* s, size_t chunk) {
  std::string out;
  std::string piece(chunk, '\0');
  for (;;) {
    size_t n = s->Read(piece.data(), chunk);
    out.append(piece, 0, n);
    // A short count ends the loop. When the length is a multiple of the chunk, one more read
    // returns 0: six bytes in pieces of three give 3, 3, 0. That last request past the data is
    // also what sets eof for the check in ReadFileAs().
    if (n < chunk) break;
  }
  return out;
}

std::string ReadByChar(Stream* s) {
  std::string out;
  // The end is reported as -1, so the value is tested as an int before it is narrowed to char.
  for (int c; (c = s->GetChar()) >= 0;) out += static_cast<char>(c);
  return out;
}

// A chunk of 0 selects reading by GetChar(). If the open fails, the marker text makes the caller's
// comparison fail instead of using a null stream.
std::string ReadFileAs(std::string_view path, std::string_view mode, size_t chunk) {
  StreamPtr s = Stream::Open(path, mode);
  EXPECT_NE(s, nullptr) << path;
  if (!s) return "<cannot open>";
  std::string text = chunk == 0 ? ReadByChar(s.get()) : ReadAll(s.get(), chunk);
  EXPECT_TRUE(s->eof());
  EXPECT_FALSE(s->error());
  EXPECT_EQ(s->Close(), 0);
  return text;
}

void WriteFileAs(std::string_view path, std::string_view mode, std::string_view text) {
  StreamPtr s = Stream::Open(path, mode);
  ASSERT_NE(s, nullptr) << path;
  // Write() counts the caller's characters, not the bytes on disk: "one\ntwo\n" counts 8 though 10
  // bytes are stored.
  EXPECT_EQ(s->Write(text), text.size());
  EXPECT_EQ(s->Close(), 0);
}

// Each line feed gets its own CR, even when one is already there, so "\r\n" is stored as "\r\r\n".
// The cases share OUT.TXT, which works because a "w" open empties it first.
TEST(StreamTest, TextModeWritesLineFeedsAsCrLfAndBinaryModeKeepsBytes) {
  TempSite site;
  const struct {
    const char* mode;
    std::string text;
    std::string disk;
  } cases[] = {
      {"w", "one\ntwo\n", "one\r\ntwo\r\n"},
      {"wt", "\n\n", "\r\n\r\n"},
      {"w", "no line end", "no line end"},
      {"w", "cr\r\nstays\r", "cr\r\r\nstays\r"},
      {"wb", "one\ntwo\r\n\x1A", "one\ntwo\r\n\x1A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.text);
    WriteFileAs("OUT.TXT", c.mode, c.text);
    EXPECT_EQ(site.ReadFile("KVS/OUT.TXT"), c.disk);
  }
}

// Only the CR directly before a line feed is dropped, so "a\r\r\nb\n" keeps one CR and its bare
// line feed passes unchanged. A CR followed by Ctrl-Z or by the end of the file is data and must
// still be delivered.
TEST(StreamTest, TextModeReadsCrLfAsLineFeedAndEndsAtCtrlZ) {
  TempSite site;
  const struct {
    const char* mode;
    std::string disk;
    std::string text;
  } cases[] = {
      {"r", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"rt", "lone\rcr\r", "lone\rcr\r"},
      {"r", "a\r\r\nb\n", "a\r\nb\n"},
      {"r", "stop\x1Ahidden\r\n", "stop"},
      {"r", "\x1A", ""},
      {"r", "cr\r\x1A", "cr\r"},
      {"rb",
       "one\r\ntwo\x1A"
       "after",
       "one\r\ntwo\x1A"
       "after"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.disk);
    site.WriteFile("KVS/IN.TXT", c.disk);
    // Byte by byte, in odd pieces and in one piece: the same text.
    EXPECT_EQ(ReadFileAs("IN.TXT", c.mode, 0), c.text);
    // Three bytes at a time puts read limits between and beside the CR and the line feed: "one"
    // fills the first piece and the CRLF starts the second.
    EXPECT_EQ(ReadFileAs("IN.TXT", c.mode, 3), c.text);
    EXPECT_EQ(ReadFileAs("IN.TXT", c.mode, 1 << 20), c.text);
  }
}

TEST(StreamTest, CarriageReturnAtTheEndOfABufferBlock) {
  TempSite site;
  std::string head(kBlock - 1, 'x');  // the CR is the block's last byte
  const struct {
    std::string disk;
    std::string text;
  } cases[] = {
      {head + "\r\nnext", head + "\nnext"},
      {head + "\rnext", head + "\rnext"},
      {head + "\r", head + "\r"},
      {head + "\r\x1A"
              "hidden",
       head + "\r"},
  };
  for (const auto& c : cases) {
    // Traces just the tail, since the head is 65535 identical characters.
    SCOPED_TRACE(c.text.substr(head.size()));
    site.WriteFile("KVS/BIG.TXT", c.disk);
    EXPECT_EQ(ReadFileAs("BIG.TXT", "r", 0), c.text);
    EXPECT_EQ(ReadFileAs("BIG.TXT", "r", 4096), c.text);
    // A request larger than the buffer must still be translated, so it may not copy disk bytes
    // straight to the caller.
    EXPECT_EQ(ReadFileAs("BIG.TXT", "r", 3 * kBlock), c.text);
  }
  // The position of the stream is the file's: past both bytes of the CRLF.
  site.WriteFile("KVS/BIG.TXT", head + "\r\nnext");
  StreamPtr s = Stream::Open("BIG.TXT", "r");
  ASSERT_NE(s, nullptr);
  std::string buf(kBlock, '\0');
  // These 65536 characters use 65537 bytes of the file, because the last one is a line feed made
  // from a CR and a line feed in different blocks. The next character, 'n', shows that nothing was
  // skipped or delivered twice.
  ASSERT_EQ(s->Read(buf.data(), kBlock), kBlock);
  EXPECT_EQ(buf.back(), '\n');
  EXPECT_EQ(s->Tell(), static_cast<int64_t>(kBlock + 1));
  EXPECT_EQ(s->GetChar(), 'n');
}

TEST(StreamTest, LongTextRoundTripsAcrossManyBlocks) {
  TempSite site;
  // Lines of every length from 0 to 299 put line ends at all offsets of the
  // blocks, CRs among them.
  std::string text, disk;
  for (int round = 0; round < 12; ++round) {
    for (int len = 0; len < 300; ++len) {
      std::string line(static_cast<size_t>(len), static_cast<char>('a' + len % 26));
      // Puts CR CR LF on disk, of which a text read must remove just one CR.
      if (len % 7 == 3) line += '\r';
      text += line + "\n";
      disk += line + "\r\n";
    }
  }
  // Guards the premise of the test: the twelve rounds give 545916 bytes, well over the 262144
  // required.
  ASSERT_GT(disk.size(), 4 * kBlock);
  WriteFileAs("LONG.TXT", "w", text);
  EXPECT_EQ(site.ReadFile("KVS/LONG.TXT"), disk);
  EXPECT_EQ(ReadFileAs("LONG.TXT", "r", 0), text);
  EXPECT_EQ(ReadFileAs("LONG.TXT", "r", 1000), text);
  EXPECT_EQ(ReadFileAs("LONG.TXT", "r", disk.size()), text);
}

TEST(StreamTest, CtrlZEndsEveryTextReadUntilASeek) {
  TempSite site;
  site.WriteFile("KVS/Z.TXT",
                 "ab\x1A"
                 "cd");
  StreamPtr s = Stream::Open("Z.TXT", "r");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ReadAll(s.get(), 10), "ab");
  EXPECT_TRUE(s->eof());
  // "cd" behind the mark must stay out of reach for GetChar() and GetLine() too, not just for the
  // read that met the mark.
  EXPECT_EQ(s->GetChar(), -1);
  char line[16];
  EXPECT_EQ(s->GetLine(line, sizeof line), nullptr);
  // The position stays on the Ctrl-Z, at offset 2, and does not move past it.
  EXPECT_EQ(s->Tell(), 2);
  ASSERT_EQ(s->Seek(0, SEEK_SET), 0);
  EXPECT_FALSE(s->eof());
  EXPECT_EQ(ReadAll(s.get(), 10), "ab");
}

TEST(StreamTest, TextAppendCutsAFinalCtrlZ) {
  TempSite site;
  const struct {
    const char* mode;
    std::string before;
    std::string after;
  } cases[] = {
      {"a", "old\r\n\x1A", "old\r\nnew\r\n"},
      {"at", "old\r\n\x1A", "old\r\nnew\r\n"},
      {"a+", "old\r\n\x1A", "old\r\nnew\r\n"},
      {"a", "old\r\n", "old\r\nnew\r\n"},
      {"a", "", "new\r\n"},
      {"a", "x\x1Ay", "x\x1Aynew\r\n"},           // only a final mark goes
      {"a", "x\x1A\x1A", "x\x1Anew\r\n"},         // and only one
      {"ab", "old\r\n\x1A", "old\r\n\x1Anew\n"},  // binary keeps every byte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.before);
    site.WriteFile("KVS/LOG/TRACE.LOG", c.before);
    StreamPtr s = Stream::Open("log\\trace.log", c.mode);
    ASSERT_NE(s, nullptr);
    // The position right after opening shows that the mark is cut by the open, before anything is
    // written. In the first case the result has 10 bytes, 5 of them the new line, so the stream
    // must start at 5; in binary mode the new line is 4 bytes and the start is 6, behind the mark.
    EXPECT_EQ(s->Tell(), static_cast<int64_t>(c.after.size() - (s->text() ? 5 : 4)));
    EXPECT_EQ(s->Printf("%s\n", "new"), 4);
    EXPECT_EQ(s->Close(), 0);
    EXPECT_EQ(site.ReadFile("KVS/LOG/TRACE.LOG"), c.after);
  }
  // What was appended is seen by a text reader.
  site.WriteFile("KVS/LOG/TRACE.LOG", "old\r\n\x1A");
  // With the old mark left in place, "new" would be on disk but hidden from text readers.
  WriteFileAs("LOG\\TRACE.LOG", "a", "new\n");
  EXPECT_EQ(ReadFileAs("LOG\\TRACE.LOG", "r", 0), "old\nnew\n");
}

TEST(StreamTest, AppendWritesGoToTheEndWhereverTheStreamWasMoved) {
  TempSite site;
  site.WriteFile("KVS/A.BIN", "abc");
  StreamPtr s = Stream::Open("A.BIN", "a+b");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Seek(0, SEEK_SET), 0);
  EXPECT_EQ(s->GetChar(), 'a');
  // Reading 'a' left the position at 1, yet Z must land at offset 3, which makes Tell() return 4
  // afterwards.
  EXPECT_EQ(s->Write("Z"), 1u);
  EXPECT_EQ(s->Tell(), 4);
  EXPECT_EQ(s->Length(), 4);
  EXPECT_EQ(s->Close(), 0);
  EXPECT_EQ(site.ReadFile("KVS/A.BIN"), "abcZ");
}

TEST(StreamTest, GetLineHasFgetsSemantics) {
  TempSite site;
  site.WriteFile("KVS/L.TXT", "one\r\ntwo\r\n\r\nlast");
  // The size includes the closing NUL: with 4, a call takes at most three characters, so "one\n"
  // arrives as "one" and then "\n". A line feed ends a line early and is kept in the result.
  const struct {
    int size;
    std::vector<std::string> lines;
  } cases[] = {
      {64, {"one\n", "two\n", "\n", "last"}},
      {4, {"one", "\n", "two", "\n", "\n", "las", "t"}},
      {2, {"o", "n", "e", "\n", "t", "w", "o", "\n", "\n", "l", "a", "s", "t"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    StreamPtr s = Stream::Open("L.TXT", "r");
    ASSERT_NE(s, nullptr);
    std::vector<std::string> got;
    char buf[64];
    while (s->GetLine(buf, c.size) != nullptr) got.emplace_back(buf);
    EXPECT_EQ(got, c.lines);
    EXPECT_TRUE(s->eof());
    EXPECT_FALSE(s->error());
  }
  // A buffer of one byte takes an empty string, as fgets does.
  StreamPtr s = Stream::Open("L.TXT", "r");
  ASSERT_NE(s, nullptr);
  char one[1] = {'x'};
  // The call succeeds without taking a character, so the next GetChar() still returns 'o'.
  EXPECT_EQ(s->GetLine(one, 1), one);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(s->GetChar(), 'o');
}

TEST(StreamTest, SeekAndTellAreFileOffsets) {
  TempSite site;
  site.WriteFile("KVS/S.BIN", "0123456789");
  StreamPtr s = Stream::Open("S.BIN", "r+b");
  ASSERT_NE(s, nullptr);
  const struct {
    int64_t offset;
    int whence;
    int64_t tell;
    int next;
  } moves[] = {
      {3, SEEK_SET, 3, '3'}, {-2, SEEK_CUR, 2, '2'}, {-1, SEEK_END, 9, '9'},
      {0, SEEK_CUR, 10, -1}, {0, SEEK_SET, 0, '0'},
  };
  // The moves depend on their order, since each starts where the last GetChar() stopped: after '3'
  // is read the position is 4, and -2 from there gives 2. Seeking to the end at 10 does not set
  // eof; the read that follows does.
  for (const auto& m : moves) {
    SCOPED_TRACE(m.tell);
    ASSERT_EQ(s->Seek(m.offset, m.whence), 0);
    EXPECT_FALSE(s->eof());
    EXPECT_EQ(s->Tell(), m.tell);
    EXPECT_EQ(s->GetChar(), m.next);
  }
  EXPECT_EQ(s->Seek(-1, SEEK_SET), -1);
  // Read, then write in place, then read on: the bytes land where Tell said.
  ASSERT_EQ(s->Seek(4, SEEK_SET), 0);
  EXPECT_EQ(s->GetChar(), '4');
  // The stream may have read far ahead, but the write must start at the caller's position 5. XY
  // replaces '5' and '6', and reading goes on with '7'.
  EXPECT_EQ(s->Write("XY"), 2u);
  EXPECT_EQ(s->Tell(), 7);
  EXPECT_EQ(s->GetChar(), '7');
  EXPECT_EQ(s->Close(), 0);
  EXPECT_EQ(site.ReadFile("KVS/S.BIN"), "01234XY789");

  // In text mode positions count the bytes on disk.
  site.WriteFile("KVS/T.TXT", "a\r\nb\r\n");
  s = Stream::Open("T.TXT", "r");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetChar(), 'a');
  EXPECT_EQ(s->GetChar(), '\n');
  EXPECT_EQ(s->Tell(), 3);
  // Offset 1 is the CR of the first CRLF, so the pair is read again as one line feed.
  ASSERT_EQ(s->Seek(1, SEEK_SET), 0);
  EXPECT_EQ(s->GetChar(), '\n');
}

TEST(StreamTest, WritesAreSeenByLengthAndByReadingBack) {
  TempSite site;
  StreamPtr s = Stream::Open("W.TXT", "w+");
  ASSERT_NE(s, nullptr);
  // Printf() counts characters before translation: 5 here, while Length() and Tell() count the 6
  // bytes meant for the disk.
  EXPECT_EQ(s->Printf("%d-%s\n", 42, "x"), 5);
  EXPECT_EQ(s->Length(), 6);  // still buffered, CRLF counted
  EXPECT_EQ(s->Tell(), 6);
  // The seek must push out the buffered text before the stream turns to reading, or the line would
  // be missing.
  ASSERT_EQ(s->Seek(0, SEEK_SET), 0);
  EXPECT_EQ(ReadAll(s.get(), 100), "42-x\n");
  // Long enough to show whether Printf() cuts its output at a small formatting buffer.
  std::string longer(3000, 'p');
  EXPECT_EQ(s->Printf("%s", longer.c_str()), 3000);
  EXPECT_EQ(s->Close(), 0);
  EXPECT_EQ(site.ReadFile("KVS/W.TXT"), "42-x\r\n" + longer);
}

TEST(StreamTest, BigAndSmallBinaryTransfersKeepTheirOrder) {
  TempSite site;
  std::string data;
  // The i / 251 term makes bytes one block apart differ. Without it the pattern would repeat every
  // 256 bytes and swapped blocks would go unnoticed.
  for (size_t i = 0; i < 5 * kBlock + 123; ++i) data += static_cast<char>((i * 7 + i / 251) & 0xFF);
  // Small writes, one that bypasses the buffer, small writes again.
  StreamPtr s = Stream::Open("B.BIN", "wb");
  ASSERT_NE(s, nullptr);
  size_t big_from = 1000, big_to = 1000 + 2 * kBlock + 17;
  for (size_t at = 0; at < big_from; at += 100) ASSERT_EQ(s->Write(data.data() + at, 100), 100u);
  // The 1000 bytes still buffered must go out before this write of 131089 bytes, or the file's
  // order would be wrong.
  ASSERT_EQ(s->Write(data.data() + big_from, big_to - big_from), big_to - big_from);
  for (size_t at = big_to; at < data.size(); at += 2234) {
    size_t n = std::min<size_t>(2234, data.size() - at);
    ASSERT_EQ(s->Write(data.data() + at, n), n);
  }
  EXPECT_EQ(s->Close(), 0);
  ASSERT_EQ(site.ReadFile("KVS/B.BIN"), data);

  s = Stream::Open("B.BIN", "rb");
  ASSERT_NE(s, nullptr);
  // Room for the last read, which asks for more than the file has left.
  std::string got(2 * data.size(), '\0');
  ASSERT_EQ(s->Read(got.data(), 10), 10u);
  // The first read leaves a partly used buffer, so this one must hand out those bytes before it
  // takes more from the file.
  ASSERT_EQ(s->Read(got.data() + 10, 3 * kBlock), 3 * kBlock);
  size_t at = 10 + 3 * kBlock;
  EXPECT_EQ(s->Read(got.data() + at, data.size()), data.size() - at);
  EXPECT_TRUE(s->eof());
  got.resize(data.size());
  EXPECT_EQ(got, data);
}

TEST(StreamTest, ModeStringsDecideAccessAndTranslation) {
  TempSite site;
  const struct {
    const char* mode;
    bool opens;
    bool text;
    bool reads;
    bool writes;
  } cases[] = {
      {"r", true, true, true, false},
      {"rb", true, false, true, false},
      {"r+", true, true, true, true},
      {"r+b", true, false, true, true},
      {"rb+", true, false, true, true},
      {"w", true, true, false, true},
      {"wt", true, true, false, true},
      {"w+b", true, false, true, true},
      {"a", true, true, false, true},
      {"a+t", true, true, true, true},
      {"", false},
      {"x", false},
      {"rz", false},
      {"+r", false},
  };
  // M.TXT is rewritten for each case because the "w" modes empty it. Fields left out of the
  // refused modes are false.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    site.WriteFile("KVS/M.TXT", "m\r\n");
    StreamPtr s = Stream::Open("M.TXT", c.mode);
    if (!c.opens) {
      EXPECT_EQ(s, nullptr);
      EXPECT_EQ(errno, EINVAL);
      continue;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->text(), c.text);
    int ch = s->GetChar();
    // A readable stream yields a character or, if it is empty or placed at its end, reports eof. A
    // stream without read access must set the error flag instead, so the two outcomes stay
    // distinct.
    EXPECT_EQ(ch >= 0 || s->eof(), c.reads);
    EXPECT_EQ(s->error(), !c.reads);
    // Clearing the flag lets the write check stand on its own, and the later one lets Close()
    // return 0.
    s->ClearError();
    EXPECT_EQ(s->Write("w") == 1, c.writes);
    EXPECT_EQ(s->error(), !c.writes);
    s->ClearError();
    EXPECT_EQ(s->Close(), 0);
  }
  EXPECT_EQ(Stream::Open("MISSING.TXT", "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST(StreamTest, AFullDiskIsAStreamErrorAndCloseReportsIt) {
  TempSite site;
  // The first block reaches the disk, the second finds it full.
  InjectFault(FaultOp::kWrite, ENOSPC, -1, 1);
  StreamPtr s = Stream::Open("FULL.LST", "wb");
  ASSERT_NE(s, nullptr);
  std::string item(2234, 'i');
  size_t taken = 0;
  // A hundred items come to 223400 bytes, enough to fill more than two blocks, so the loop meets
  // the failing second write and stops there.
  for (int i = 0; i < 100 && !s->error(); ++i) taken += s->Write(item);
  EXPECT_TRUE(s->error());
  EXPECT_LT(taken, 100 * item.size());
  EXPECT_NE(s->Close(), 0);
  // The error happened in an earlier Write(), so the stream must keep its code until Close()
  // reports it.
  EXPECT_EQ(errno, ENOSPC);
  // Thirty items pass the block's edge (29 make 64786 bytes), so the file ends inside an item:
  // data goes out in whole blocks, not whole items.
  EXPECT_EQ(site.ReadFile("KVS/FULL.LST").size(), kBlock);
  ClearFaults();

  // A failure that only the final flush meets, a big write that bypasses
  // the buffer, and a failing flush to the disk all reach Close().
  const struct {
    const char* mode;
    FaultOp op;
    int error;
    size_t size;
  } cases[] = {
      {"w", FaultOp::kWrite, ENOSPC, 10},
      {"wb", FaultOp::kWrite, ENOSPC, 2 * kBlock},
      {"w", FaultOp::kSync, EIO, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.size));
    StreamPtr t = Stream::Open("SMALL.TXT", c.mode);
    ASSERT_NE(t, nullptr);
    // Set after the open, so that the fault meets the writes or the sync and not the opening of
    // the file.
    InjectFault(c.op, c.error);
    std::string text(c.size, 't');
    size_t n = t->Write(text);
    if (c.op == FaultOp::kSync) {
      EXPECT_EQ(n, c.size);
      EXPECT_EQ(t->Sync(), -1);
    } else if (c.size >= kBlock) {
      // A write this large goes straight to the disk, so it sees the error itself and reports
      // nothing taken.
      EXPECT_EQ(n, 0u);
    } else {
      EXPECT_EQ(n, c.size);  // buffered: the error waits for the flush
      EXPECT_FALSE(t->error());
      EXPECT_EQ(t->Flush(), -1);
    }
    EXPECT_TRUE(t->error());
    EXPECT_NE(t->Close(), 0);
    EXPECT_EQ(errno, c.error);
    ClearFaults();
  }
}

TEST(StreamTest, AStreamOverAHandleOwnsIt) {
  TempSite site;
  int h = OpenHandle("H.TXT", kOpenReadWrite | kOpenCreate);
  ASSERT_GE(h, 0);
  EXPECT_EQ(Stream::FromHandle(h, "q"), nullptr);  // refused, handle kept
  // This works only if the refused mode above left the handle open. From here on the stream owns
  // it, and the caller must not close it.
  StreamPtr s = Stream::FromHandle(h, "w");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->text());
  EXPECT_EQ(s->Write("line\n"), 5u);
  EXPECT_EQ(s->Close(), 0);
  EXPECT_EQ(CloseHandle(h), -1);  // the stream closed it
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(site.ReadFile("KVS/H.TXT"), "line\r\n");
}

TEST(StreamTest, AClosedStreamRefusesWork) {
  TempSite site;
  StreamPtr s = Stream::Open("C.TXT", "w+");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Close(), 0);
  // The object outlives Close(), so each later call must return its own failure value. A second
  // close must not reach the handle, whose number could by then belong to another file.
  EXPECT_EQ(s->Close(), -1);
  EXPECT_EQ(s->Write("x"), 0u);
  EXPECT_EQ(s->GetChar(), -1);
  EXPECT_EQ(s->Seek(0, SEEK_SET), -1);
  EXPECT_EQ(s->Tell(), -1);
  EXPECT_EQ(s->Flush(), -1);
}

}  // namespace
}  // namespace dos
