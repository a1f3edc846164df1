#pragma once
// Byte order of every field laid out in bytes: command blocks and their replies
// (big-endian); the platform's request blocks, files and checksums (little-endian).
// Fields are read and written byte by byte, so a block is just bytes at any alignment.

#include <cstdint>

namespace deck {

namespace byte_order {
inline const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }
inline std::uint8_t* Bytes(void* p) { return static_cast<std::uint8_t*>(p); }
}  // namespace byte_order

inline std::uint16_t GetBe16(const void* at) {
  const std::uint8_t* p = byte_order::Bytes(at);
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t GetBe24(const void* at) {
  const std::uint8_t* p = byte_order::Bytes(at);
  return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
}
inline std::uint32_t GetBe32(const void* at) {
  const std::uint8_t* p = byte_order::Bytes(at);
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
inline void PutBe16(void* at, std::uint32_t v) {
  std::uint8_t* p = byte_order::Bytes(at);
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void PutBe24(void* at, std::uint32_t v) {
  std::uint8_t* p = byte_order::Bytes(at);
  p[0] = static_cast<std::uint8_t>(v >> 16);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v);
}
inline void PutBe32(void* at, std::uint32_t v) {
  std::uint8_t* p = byte_order::Bytes(at);
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint16_t GetLe16(const void* at) {
  const std::uint8_t* p = byte_order::Bytes(at);
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLe32(const void* at) {
  const std::uint8_t* p = byte_order::Bytes(at);
  return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline void PutLe16(void* at, std::uint32_t v) {
  std::uint8_t* p = byte_order::Bytes(at);
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(void* at, std::uint32_t v) {
  std::uint8_t* p = byte_order::Bytes(at);
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace deck
