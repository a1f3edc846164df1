#pragma once
// The input as a stream that a fake system or device draws its answers from, one call at
// a time; once it runs dry every answer is zeros, so each run ends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tests/native/cdrom/FakeSystem.h"

namespace deck::fuzz {

class Stream {
 public:
  Stream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void Take(void* out, std::size_t n) {
    if (n == 0) return;
    std::memset(out, 0, n);
    const std::size_t k = std::min(n, size_ - pos_);
    if (k) std::memcpy(out, data_ + pos_, k);
    pos_ += k;
  }
  std::uint8_t Byte() {
    std::uint8_t b = 0;
    Take(&b, 1);
    return b;
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    Take(&v, 4);
    return v;
  }
  // Up to max bytes, the count taken from the stream first.
  std::string Text(std::size_t max) {
    std::string s(std::min<std::size_t>(Byte(), max), '\0');
    Take(s.data(), s.size());
    return s;
  }
  bool Empty() const { return pos_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
};

// A fake system whose device and library answers come from the stream: every control
// call fills as many bytes of its output as the stream says and succeeds or fails as it
// says; every device path opens.
class StreamSystem : public testing::FakeSystem {
 public:
  explicit StreamSystem(Stream& in, VersionInfo version) : in_(in), version_(version) {
    onIoControl = [this](const testing::IoCall& c, void* out) {
      const std::uint8_t how = in_.Byte();
      std::uint32_t n = std::min<std::uint32_t>(c.outSize, in_.U32() % (c.outSize + 1));
      if (out && n) in_.Take(out, n);
      if (how & 0x80) return SysResult{false, in_.U32(), 0};
      return SysResult{true, 0, n};
    };
  }
  OpenResult OpenFile(const std::string& path, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    if (in_.Byte() == 0xFF) return {kInvalidHandle, win::kErrorFileNotFound};
    opens.push_back({path, currentDirectory, 0, 0, 0, 0});
    return {static_cast<Handle>(100 + opens.size()), 0};
  }
  VersionInfo Version() override { return version_; }

 protected:
  Stream& in_;
  VersionInfo version_;
};

}  // namespace deck::fuzz
