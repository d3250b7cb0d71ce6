// Little-endian fields and fixed NUL-padded text fields of the DOS records.
//
// Every fixed layout is encoded and decoded field by field with these helpers;
// no struct is ever copied to or from disk.
#ifndef FAXGATE_DOS_ENDIAN_H_
#define FAXGATE_DOS_ENDIAN_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace dos {

inline uint16_t DecodeU16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t DecodeI16(const unsigned char* p) {
  return static_cast<int16_t>(DecodeU16(p));
}
inline uint32_t DecodeU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t DecodeI32(const unsigned char* p) {
  return static_cast<int32_t>(DecodeU32(p));
}

inline void EncodeU16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void EncodeI16(unsigned char* p, int16_t v) {
  EncodeU16(p, static_cast<uint16_t>(v));
}
inline void EncodeU32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
inline void EncodeI32(unsigned char* p, int32_t v) {
  EncodeU32(p, static_cast<uint32_t>(v));
}

// A text field holds its text up to the first NUL or its full width,
// whichever comes first; a field without a NUL is never read past its end.
inline std::string DecodeText(const unsigned char* p, size_t width) {
  const void* nul = std::memchr(p, 0, width);
  size_t n = nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - p) : width;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Writes at most width - 1 characters and pads the rest of the field with NUL,
// so the stored text is always terminated.
inline void EncodeText(unsigned char* p, size_t width, std::string_view text) {
  std::memset(p, 0, width);
  if (width == 0) return;
  size_t n = text.size() < width - 1 ? text.size() : width - 1;
  std::memcpy(p, text.data(), n);
}

}  // namespace dos

#endif  // FAXGATE_DOS_ENDIAN_H_
