#pragma once
// Files that pass every call to others and make one chosen call fail:
// the N-th file call (opens, reads, writes, seeks, truncation, flushes, sizes, removals,
// renames), counted from the start. With `crash` every file call after it fails too, as
// if the program had died there; Close still goes through so the test can go on.

#include "platform/ForwardingSystem.h"

namespace deck::test {

class FaultySystem : public ForwardingFiles {
 public:
  explicit FaultySystem(Files& inner) : ForwardingFiles(inner) {}

  int calls = 0;      // file calls seen so far
  int failAt = 0;     // 1-based call that fails; 0 = none
  bool crash = false;
  std::uint32_t error = win::kErrorDiskFull;

  OpenResult OpenFile(const std::string& p, std::uint32_t a, std::uint32_t s, std::uint32_t d,
                      std::uint32_t f) override {
    if (Fails()) return OpenResult{kInvalidHandle, error};
    return inner().OpenFile(p, a, s, d, f);
  }
  SysResult Read(Handle h, void* b, std::uint32_t n) override { return Fails() ? Fail() : inner().Read(h, b, n); }
  SysResult Write(Handle h, const void* b, std::uint32_t n) override {
    return Fails() ? Fail() : inner().Write(h, b, n);
  }
  SysResult Seek(Handle h, std::uint64_t o) override { return Fails() ? Fail() : inner().Seek(h, o); }
  SysResult SetEnd(Handle h) override { return Fails() ? Fail() : inner().SetEnd(h); }
  SysResult Flush(Handle h) override { return Fails() ? Fail() : inner().Flush(h); }
  bool FileSize(Handle h, std::uint64_t& s, std::uint32_t& e) override {
    if (Fails()) {
      e = error;
      return false;
    }
    return inner().FileSize(h, s, e);
  }
  SysResult RemoveFile(const std::string& p) override { return Fails() ? Fail() : inner().RemoveFile(p); }
  SysResult RenameFile(const std::string& f, const std::string& t, bool r) override {
    return Fails() ? Fail() : inner().RenameFile(f, t, r);
  }

 private:
  bool Fails() {
    ++calls;
    return failAt != 0 && (calls == failAt || (crash && calls > failAt));
  }
  SysResult Fail() const { return SysResult{false, error, 0}; }

};

}  // namespace deck::test
