#pragma once
// The emulated machine's registry: keys and values in memory, volatile keys that a reboot
// removes, and writes that can be made to fail.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/System.h"
#include "platform/Thread.h"

namespace deck::emu {

class EmulatedRegistry : public Registry {
 public:
  // Failure injection: every RegSet fails with this error while non-zero.
  void FailSet(std::uint32_t error);
  // A reboot: volatile keys vanish, open handles go stale.
  void Reboot();
  bool KeyExists(RegRoot root, const std::string& subKey) const;
  std::size_t OpenKeyCount() const;

  OpenResult RegOpen(RegRoot root, const std::string& subKey, bool write, bool create,
                     bool volatileKey) override;
  SysResult RegQuery(Handle key, const std::string& name, std::uint32_t& type, void* buffer,
                     std::uint32_t size) override;
  SysResult RegSet(Handle key, const std::string& name, std::uint32_t type, const void* data,
                   std::uint32_t size) override;
  bool RegClose(Handle key) override;

 private:
  struct Key {
    struct Value {
      std::string name;
      std::uint32_t type = 0;
      std::vector<std::uint8_t> data;
    };
    bool isVolatile = false;
    std::map<std::string, Value> values;  // by folded name
  };
  struct OpenKey {
    std::string path;
    bool write = false;
    std::uint32_t generation = 0;
  };
  // The key an open handle names, or the error a call on it gives.
  struct Found {
    Key* key = nullptr;
    const OpenKey* open = nullptr;
    std::uint32_t error = 0;
  };
  Found KeyOf(Handle h);

  mutable Mutex lock_;
  std::map<std::string, std::unique_ptr<Key>> keys_;  // by folded root-qualified path
  std::map<Handle, OpenKey> open_;
  Handle nextHandle_ = 0x40000100;  // apart from the machine's other handles
  std::uint32_t setError_ = 0;
  std::uint32_t generation_ = 0;
};

}  // namespace deck::emu
