#pragma once
// The tests share the Wine prefix with ./run: what they change in the player's two keys
// is put back as it was when they end.

#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace deck::test {

class RegistryGuard {
 public:
  RegistryGuard() {
    play_ = Read(HKEY_CLASSES_ROOT, kPlay);
    config_ = Read(HKEY_LOCAL_MACHINE, kConfig);
  }
  ~RegistryGuard() {
    Write(HKEY_CLASSES_ROOT, kPlay, play_);
    Write(HKEY_LOCAL_MACHINE, kConfig, config_);
  }

 private:
  struct Value {
    DWORD type = 0;
    std::vector<BYTE> data;
  };
  using Key = std::optional<std::map<std::wstring, Value>>;  // nullopt: the key was not there
  static constexpr const wchar_t* kPlay = L"AudioCD\\shell\\play\\command";
  static constexpr const wchar_t* kConfig = L"SOFTWARE\\CORVANE\\DECKPLAY\\Config";

  static Key Read(HKEY root, const wchar_t* sub) {
    HKEY k = nullptr;
    if (::RegOpenKeyExW(root, sub, 0, KEY_READ, &k) != ERROR_SUCCESS) return std::nullopt;
    std::map<std::wstring, Value> values;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];
      DWORD nameLen = 256, type = 0, size = 0;
      if (::RegEnumValueW(k, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
      Value v{type, std::vector<BYTE>(size)};
      nameLen = 256;
      ::RegEnumValueW(k, i, name, &nameLen, nullptr, &type, v.data.data(), &size);
      values[name] = v;
    }
    ::RegCloseKey(k);
    return values;
  }
  static void Write(HKEY root, const wchar_t* sub, const Key& key) {
    ::RegDeleteKeyW(root, sub);
    if (!key) return;
    HKEY k = nullptr;
    if (::RegCreateKeyExW(root, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS) return;
    for (const auto& [name, v] : *key)
      ::RegSetValueExW(k, name.empty() ? nullptr : name.c_str(), 0, v.type, v.data.data(),
                       static_cast<DWORD>(v.data.size()));
    ::RegCloseKey(k);
  }

  Key play_, config_;
};

}  // namespace deck::test
