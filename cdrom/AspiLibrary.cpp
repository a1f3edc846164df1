#include "cdrom/AspiLibrary.h"

#include <algorithm>
#include <cstring>

#include "platform/ByteOrder.h"
#include "platform/WireAddress.h"

namespace deck {

namespace {
// The program's only request blocks: one per kind, shared by every device.
alignas(16) std::uint8_t g_execBlock[aspi::kExecBlockSize];
alignas(16) std::uint8_t g_inquiryBlock[64];
alignas(16) std::uint8_t g_deviceTypeBlock[16];
}  // namespace

AspiLibrary::AspiLibrary(Uses sys) : sys_(sys) {
  lib_ = sys_.libraries.OpenLibrary(kAspiLibraryName);
  if (lib_ == 0) return;
  send_ = sys_.libraries.FindExport(lib_, "SendASPI32Command");
  support_ = sys_.libraries.FindExport(lib_, "GetASPI32SupportInfo");
}

AspiLibrary::~AspiLibrary() {
  if (lib_ != 0) sys_.libraries.CloseLibrary(lib_);
}

std::uint32_t AspiLibrary::SupportInfo() {
  if (support_ == 0) return 0;
  return sys_.libraries.CallExport(support_, CallConv::Cdecl, nullptr, 0);
}

std::uint8_t AspiLibrary::HostAdapterCount() {
  std::uint32_t info = SupportInfo();
  if (((info >> 8) & 0xFF) != kAspiCompleted) return 0;
  return static_cast<std::uint8_t>(info & 0xFF);
}

std::uint32_t AspiLibrary::Send(std::uint8_t* block) {
  std::uintptr_t arg = reinterpret_cast<std::uintptr_t>(block);
  return sys_.libraries.CallExport(send_, CallConv::Cdecl, &arg, 1);
}

std::uint8_t AspiLibrary::HostAdapterInquiry(std::uint8_t hostAdapter, HostAdapterInfo& out) {
  if (send_ == 0) return ScsiNoEntryPoint;
  std::uint8_t* b = g_inquiryBlock;
  std::memset(b, 0, sizeof g_inquiryBlock);
  b[aspi::kCommand] = aspi::kCmdHostAdapterInquiry;
  b[aspi::kHostAdapter] = hostAdapter;
  Send(b);
  out.adapterCount = b[8];
  out.adapterScsiId = b[9];
  std::copy_n(b + 10, 16, out.managerId.begin());
  std::copy_n(b + 26, 16, out.adapterId.begin());
  std::copy_n(b + 42, 16, out.uniqueParameters.begin());
  return b[aspi::kStatus];
}

std::uint8_t AspiLibrary::DeviceType(const AspiAddress& address, std::uint8_t& deviceType) {
  if (send_ == 0) return ScsiNoEntryPoint;
  std::uint8_t* b = g_deviceTypeBlock;
  std::memset(b, 0, sizeof g_deviceTypeBlock);
  b[aspi::kCommand] = aspi::kCmdDeviceType;
  b[aspi::kHostAdapter] = address.hostAdapter;
  b[aspi::kTarget] = address.targetId;
  b[aspi::kLun] = address.lun;
  Send(b);
  deviceType = b[10];
  return b[aspi::kStatus];
}

ScsiStatus AspiLibrary::ExecuteScsi(const AspiAddress& address, const ScsiRequest& request,
                                    ScsiOutcome& out) {
  out = ScsiOutcome{};
  if (send_ == 0) return ScsiNoEntryPoint;
  Handle event = sys_.events.NewEvent(false, false);
  if (event == 0 || event == kInvalidHandle) return ScsiTransportFailure;

  std::uint8_t* b = g_execBlock;
  // Reserved bytes 28..47 are left as they are; everything the manager reads is set.
  std::memset(b, 0, 28);
  std::memset(b + aspi::kCdb, 0, sizeof g_execBlock - aspi::kCdb);
  b[aspi::kCommand] = aspi::kCmdExecute;
  b[aspi::kStatus] = kAspiPending;
  b[aspi::kHostAdapter] = address.hostAdapter;
  b[aspi::kFlags] = static_cast<std::uint8_t>(request.direction | aspi::kPostByEvent);
  b[aspi::kTarget] = address.targetId;
  b[aspi::kLun] = address.lun;
  PutLe32(b + aspi::kBufferLength, request.transferLength);
  PutLe32(b + aspi::kBufferPointer, ToWireAddress(request.buffer));
  b[aspi::kSenseLength] = kSenseLength;
  std::uint8_t cdbLength = std::min<std::uint8_t>(request.cdbLength, 16);
  b[aspi::kCdbLength] = cdbLength;
  PutLe32(b + aspi::kPostProc, static_cast<std::uint32_t>(event));
  std::copy_n(request.cdb.begin(), cdbLength, b + aspi::kCdb);

  Send(b);
  if (b[aspi::kStatus] == kAspiPending) {
    if (sys_.events.WaitEvent(event, kAspiWaitMs) == win::kWaitObject0) sys_.events.ClearEvent(event);
  }
  sys_.files.Close(event);

  out.completionStatus = b[aspi::kStatus];
  out.adapterStatus = b[aspi::kAdapterStatus];
  out.targetStatus = b[aspi::kTargetStatus];
  std::copy_n(b + aspi::kSense, kSenseLength, out.sense.begin());
  out.transferred = request.transferLength;

  ScsiCompletion c;
  if (out.completionStatus == kAspiCompleted) {
    c.kind = ScsiCompletion::Good;
  } else if (out.completionStatus == kAspiError && out.adapterStatus != 0) {
    c.kind = ScsiCompletion::AdapterError;
  } else if (out.completionStatus == kAspiError && out.targetStatus != 0) {
    c.kind = ScsiCompletion::TargetStatus;
    c.targetStatus = out.targetStatus;
  }
  return ClassifyCompletion(c, out.sense);
}

}  // namespace deck
