#pragma once
// A registry for the settings and the play command. Records every value write and can
// fail chosen writes.

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/System.h"

namespace deck::test {

class RegistrySystem : public Registry {
 public:
  struct Value {
    std::uint32_t type = 0;
    std::string data;  // raw bytes; strings with their terminator as the platform keeps them
  };
  using Key = std::map<std::string, Value>;  // value name -> value

  static std::string Path(RegRoot root, const std::string& sub) {
    std::string r = root == RegRoot::ClassesRoot ? "HKCR\\" : root == RegRoot::LocalMachine ? "HKLM\\" : "HKCU\\";
    for (char c : sub) r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
  }

  // Test set-up and inspection.
  std::map<std::string, Key> keys;
  std::set<std::string> volatileKeys;
  std::vector<std::string> writes;  // "key|name" of every successful RegSet, in order
  std::set<std::string> failWrites;  // value names whose RegSet fails
  bool failOpen = false;
  int openKeys = 0;

  void PutString(RegRoot root, const std::string& sub, const std::string& name, const std::string& s,
                 std::uint32_t type = win::kRegSz) {
    keys[Path(root, sub)][name] = Value{type, s + '\0'};
  }
  void PutDword(RegRoot root, const std::string& sub, const std::string& name, std::uint32_t v) {
    keys[Path(root, sub)][name] = Value{win::kRegDword, std::string(reinterpret_cast<char*>(&v), 4)};
  }
  const Value* Get(RegRoot root, const std::string& sub, const std::string& name) const {
    auto k = keys.find(Path(root, sub));
    if (k == keys.end()) return nullptr;
    auto v = k->second.find(name);
    return v == k->second.end() ? nullptr : &v->second;
  }
  std::string GetString(RegRoot root, const std::string& sub, const std::string& name) const {
    const Value* v = Get(root, sub, name);
    if (!v) return "<none>";
    return std::string(v->data.c_str());
  }
  std::uint32_t GetDword(RegRoot root, const std::string& sub, const std::string& name) const {
    const Value* v = Get(root, sub, name);
    std::uint32_t r = 0xDEADBEEF;
    if (v && v->data.size() >= 4) std::memcpy(&r, v->data.data(), 4);
    return r;
  }

  OpenResult RegOpen(RegRoot root, const std::string& subKey, bool, bool create, bool volatileKey) override {
    if (failOpen) return OpenResult{kInvalidHandle, win::kErrorAccessDenied};
    std::string p = Path(root, subKey);
    if (!keys.count(p)) {
      if (!create) return OpenResult{kInvalidHandle, win::kErrorFileNotFound};
      keys[p];
      if (volatileKey) volatileKeys.insert(p);
    }
    handles_.push_back(p);
    ++openKeys;
    return OpenResult{handles_.size(), 0};
  }
  SysResult RegQuery(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                     std::uint32_t size) override {
    Key& k = keys[handles_.at(key - 1)];
    auto v = k.find(name);
    if (v == k.end()) return SysResult{false, win::kErrorFileNotFound, 0};
    type = v->second.type;
    const std::string& d = v->second.data;
    if (d.size() > size) return SysResult{false, win::kErrorMoreData, static_cast<std::uint32_t>(d.size())};
    std::memcpy(buffer, d.data(), d.size());
    return SysResult{true, 0, static_cast<std::uint32_t>(d.size())};
  }
  SysResult RegSet(Handle key, const std::string& name, std::uint32_t type, const void* data,
                   std::uint32_t size) override {
    if (failWrites.count(name)) return SysResult{false, win::kErrorAccessDenied, 0};
    std::string bytes(static_cast<const char*>(data), size);
    // As the platform keeps a string: with exactly one terminator.
    if (type == win::kRegSz || type == 2) bytes = std::string(bytes.c_str()) + '\0';
    keys[handles_.at(key - 1)][name] = Value{type, bytes};
    writes.push_back(handles_.at(key - 1) + "|" + name);
    return SysResult{true, 0, size};
  }
  bool RegClose(Handle) override {
    --openKeys;
    return true;
  }

 private:
  std::vector<std::string> handles_;  // handle n = handles_[n - 1]
};

}  // namespace deck::test
