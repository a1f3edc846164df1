#include "Recorder.h"

#include <cstdio>


namespace deck::test {

namespace {
std::string HexByte(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}
bool IsDriveCall(const std::string& c) {
  for (const char* p : {"class ", "ptd ", "aspi ", "vendor "}) {
    if (c.rfind(p, 0) == 0) return true;
  }
  return false;
}
}  // namespace

std::vector<std::string> Recorder::TakeDriveCalls() {
  std::vector<std::string> out;
  for (const std::string& c : calls) {
    if (IsDriveCall(c)) out.push_back(c);
  }
  calls.clear();
  return out;
}

OpenResult Recorder::OpenFile(const std::string& path, std::uint32_t access, std::uint32_t share,
                              std::uint32_t disposition, std::uint32_t flags) {
  std::string mode = (access & win::kGenericWrite) ? " rw" : (access & win::kGenericRead) ? " r" : " -";
  opens.push_back(path + mode);
  return InnerFiles().OpenFile(path, access, share, disposition, flags);
}

SysResult Recorder::IoControl(Handle h, std::uint32_t code, const void* in, std::uint32_t inSize, void* out,
                              std::uint32_t outSize) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", code);
  if (code == 0x4D014) {
    const std::uint8_t* block = static_cast<const std::uint8_t*>(in ? in : out);
    calls.push_back("ptd " + HexByte(block[28]));
    cdbs.emplace_back(block + 28, block + 28 + block[6]);
  } else if ((code & 0xFFFF0000u) == 0x20000u || code == 0x2D4808) {
    // The MSF addresses of play and seek are part of what the test checks.
    std::string args;
    const auto* p = static_cast<const std::uint8_t*>(in);
    for (std::uint32_t i = 0; p && i < inSize && (code == 0x24018 || code == 0x24004); ++i) {
      args += (i == 0 ? " " : i == 3 ? "-" : ":") + std::to_string(p[i]);
    }
    calls.push_back(std::string("class ") + b + args);
  } else {
    calls.push_back(std::string("ioctl ") + b);
  }
  return InnerDevices().IoControl(h, code, in, inSize, out, outSize);
}

ProcAddress Recorder::FindExport(Handle lib, const std::string& name) {
  ProcAddress p = InnerLibraries().FindExport(lib, name);
  if (p) names_[p] = name;
  return p;
}

std::uint32_t Recorder::CallExport(ProcAddress proc, CallConv conv, const std::uintptr_t* args, std::size_t count) {
  auto it = names_.find(proc);
  std::string name = it == names_.end() ? "?" : it->second;
  if (name == "SendASPI32Command" && count == 1) {
    const auto* block = reinterpret_cast<const std::uint8_t*>(args[0]);
    if (block && block[0] == 0x02) {
      calls.push_back("aspi " + HexByte(block[48]));
      cdbs.emplace_back(block + 48, block + 48 + block[21]);
    } else {
      calls.push_back("aspi-cmd " + HexByte(block ? block[0] : 0xFF));
    }
  } else if (name.rfind("_Call", 0) == 0) {
    calls.push_back("vendor " + name);
  } else {
    calls.push_back("call " + name);
  }
  return InnerLibraries().CallExport(proc, conv, args, count);
}

}  // namespace deck::test
