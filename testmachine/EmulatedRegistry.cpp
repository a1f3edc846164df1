#include "testmachine/EmulatedRegistry.h"

#include <cstring>

#include "imagedrive/Paths.h"
#include "platform/Cp932LeadByte.h"

namespace deck::emu {

namespace {

constexpr std::uint32_t kErrorChildMustBeVolatile = 1021;
constexpr std::uint32_t kErrorKeyDeleted = 1018;

std::string RootKeyName(RegRoot r) {
  switch (r) {
    case RegRoot::ClassesRoot: return "HKCR";
    case RegRoot::CurrentUser: return "HKCU";
    case RegRoot::LocalMachine: return "HKLM";
  }
  return "?";
}

}  // namespace

OpenResult EmulatedRegistry::RegOpen(RegRoot root, const std::string& subKey, bool write, bool create,
                                     bool volatileKey) {
  Lock g(lock_);
  std::string path = RootKeyName(root);
  std::string rest = FoldPath(subKey);
  while (!rest.empty() && rest.front() == '\\') rest.erase(rest.begin());
  if (!rest.empty() && rest.back() == '\\') rest.pop_back();
  std::vector<std::string> chain{path};
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t sep = start;
    while (sep < rest.size() && rest[sep] != '\\') sep += IsCp932LeadByte(static_cast<unsigned char>(rest[sep])) ? 2 : 1;
    chain.push_back(chain.back() + "\\" + rest.substr(start, sep - start));
    start = sep + 1;
  }
  if (!keys_.count(chain.back())) {
    if (!create) return OpenResult{kInvalidHandle, win::kErrorFileNotFound};
    for (std::size_t i = 1; i < chain.size(); ++i) {
      if (keys_.count(chain[i])) continue;
      auto parent = keys_.find(chain[i - 1]);
      bool leaf = i + 1 == chain.size();
      if (parent != keys_.end() && parent->second->isVolatile && !(leaf && volatileKey))
        return OpenResult{kInvalidHandle, kErrorChildMustBeVolatile};
      auto k = std::make_unique<Key>();
      k->isVolatile = leaf && volatileKey;
      keys_[chain[i]] = std::move(k);
    }
  }
  const Handle h = nextHandle_;
  nextHandle_ += 4;  // handle values are multiples of 4, as the platform's
  open_[h] = OpenKey{chain.back(), write || create, generation_};
  return OpenResult{h, 0};
}

EmulatedRegistry::Found EmulatedRegistry::KeyOf(Handle h) {
  auto o = open_.find(h);
  if (o == open_.end()) return Found{.error = win::kErrorInvalidHandle};
  auto k = keys_.find(o->second.path);
  if (k == keys_.end() || o->second.generation != generation_) return Found{.error = kErrorKeyDeleted};
  return Found{k->second.get(), &o->second, 0};
}

SysResult EmulatedRegistry::RegQuery(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                                     std::uint32_t size) {
  Lock g(lock_);
  const Found f = KeyOf(key);
  if (!f.key) return SysResult{false, f.error, 0};
  auto v = f.key->values.find(FoldPath(name));
  if (v == f.key->values.end()) return SysResult{false, win::kErrorFileNotFound, 0};
  type = v->second.type;
  auto n = static_cast<std::uint32_t>(v->second.data.size());
  if (!buffer || size < n) return SysResult{false, win::kErrorMoreData, n};
  if (n) std::memcpy(buffer, v->second.data.data(), n);
  return SysResult{true, 0, n};
}

SysResult EmulatedRegistry::RegSet(Handle key, const std::string& name, std::uint32_t type, const void* data,
                                   std::uint32_t size) {
  Lock g(lock_);
  const Found f = KeyOf(key);
  if (!f.key) return SysResult{false, f.error, 0};
  if (!f.open->write) return SysResult{false, win::kErrorAccessDenied, 0};
  if (setError_) return SysResult{false, setError_, 0};
  Key::Value v;
  v.name = name;
  v.type = type;
  const auto* p = static_cast<const std::uint8_t*>(data);
  v.data.assign(p, p + size);
  // The platform stores strings with their terminator even when the caller left it off.
  if (type == win::kRegSz && (v.data.empty() || v.data.back() != 0)) v.data.push_back(0);
  f.key->values[FoldPath(name)] = std::move(v);
  return SysResult{true, 0, size};
}

bool EmulatedRegistry::RegClose(Handle key) {
  Lock g(lock_);
  return open_.erase(key) != 0;
}

void EmulatedRegistry::FailSet(std::uint32_t error) {
  Lock g(lock_);
  setError_ = error;
}

void EmulatedRegistry::Reboot() {
  Lock g(lock_);
  for (auto it = keys_.begin(); it != keys_.end();) it = it->second->isVolatile ? keys_.erase(it) : std::next(it);
  ++generation_;
}

bool EmulatedRegistry::KeyExists(RegRoot root, const std::string& subKey) const {
  Lock g(lock_);
  std::string rest = FoldPath(subKey);
  while (!rest.empty() && rest.front() == '\\') rest.erase(rest.begin());
  return keys_.count(RootKeyName(root) + (rest.empty() ? "" : "\\" + rest)) != 0;
}

std::size_t EmulatedRegistry::OpenKeyCount() const {
  Lock g(lock_);
  return open_.size();
}

}  // namespace deck::emu
