// Files by stream, with DOS text mode.
//
// A stream opened as text writes every line feed as carriage return and line
// feed, reads carriage return and line feed as one line feed, and ends at a
// 0x1A byte when read. Binary mode passes bytes unchanged. The mode string is
// that of fopen ("r", "w", "a", "r+", "w+", "a+", each with "b" for binary or
// "t" for text); without either letter a stream is text, as on DOS.
//
// Streams are buffered in large blocks: a list of 100,000 items is read and
// written with few system calls.
#ifndef FAXGATE_DOS_STREAM_H_
#define FAXGATE_DOS_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

class Stream {
 public:
  // Opens a stream by DOS path; nullptr with errno set on failure.
  static std::unique_ptr<Stream> Open(std::string_view path, std::string_view mode);

  // Wraps an open handle (the stream then owns and closes it).
  static std::unique_ptr<Stream> FromHandle(int handle, std::string_view mode);

  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  ~Stream();  // closes; errors are lost, call Close() to see them

  // fread: the number of bytes delivered (text mode translated); fewer at the
  // end or after an error (see error()).
  size_t Read(void* buf, size_t size);

  // fwrite: the number of bytes taken; fewer after an error.
  size_t Write(const void* buf, size_t size);
  size_t Write(std::string_view text) { return Write(text.data(), text.size()); }

  // fprintf; the count of characters or -1.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // fgetc: the next byte, or -1 at the end or on error.
  int GetChar();

  // fgets: reads up to size - 1 bytes, stopping after a line feed; nullptr at
  // the end (nothing read) or on error.
  char* GetLine(char* buf, int size);

  // Moves the position (whence: SEEK_SET, SEEK_CUR, SEEK_END); 0 or -1.
  // Clears the end flag. In text mode positions are byte offsets of the file.
  int Seek(int64_t offset, int whence);
  int64_t Tell();

  // Writes buffered data to the file; 0 or -1.
  int Flush();
  // Flush, then flush the file's data to the disk; 0 or -1.
  int Sync();
  // Flush and close; 0 or -1 (the stream is closed either way). -1 also
  // when an earlier write failed and the error was not cleared since, so a
  // file that lacks data is never reported as written.
  int Close();

  // Length of the file (buffered writes included), -1 on error.
  int64_t Length();

  bool error() const { return error_; }
  bool eof() const { return eof_; }
  void ClearError() { error_ = false; write_error_ = 0; eof_ = false; }
  bool text() const { return text_; }
  int handle() const { return handle_; }

 private:
  Stream(int handle, bool text, bool append, bool readable, bool writable);
  bool StartReading();
  bool StartWriting();
  bool FillBuffer();
  bool FlushBuffer();
  void NoteWritten(size_t bytes);
  size_t ReadBinary(unsigned char* out, size_t size);
  size_t ReadText(unsigned char* out, size_t size);
  size_t WriteBinary(const unsigned char* in, size_t size);
  size_t WriteText(const unsigned char* in, size_t size);
  void SetError(int error);

  int handle_;
  bool text_;
  bool append_;
  bool readable_;
  bool writable_;
  bool error_ = false;
  size_t written_since_hint_ = 0;  // bytes written since the last write-back hint
  int write_error_ = 0;  // errno of a failed write, which Close() reports
  bool eof_ = false;
  // One buffer, used either for reading or for writing at a time.
  // Reading: buf_[pos_, limit_) are file bytes not yet delivered; a carriage
  // return at the end of a block stays there while the next block is read
  // behind it, and a text stream's 0x1A stays there, so every later read
  // ends at it again. Writing: buf_[0, pos_) are bytes not yet written.
  std::vector<unsigned char> buf_;
  size_t pos_ = 0;
  size_t limit_ = 0;
  bool writing_ = false;
};

using StreamPtr = std::unique_ptr<Stream>;

}  // namespace dos

#endif  // FAXGATE_DOS_STREAM_H_
