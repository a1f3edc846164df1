#include "cdrom/PassThrough.h"

#include <algorithm>

#include "platform/ByteOrder.h"
#include "platform/WireAddress.h"

namespace deck {

namespace {
std::uint8_t DataDirection(std::uint8_t direction) {
  if (direction == kScsiDirIn) return sptd::kDataInDir;
  if (direction == kScsiDirOut) return sptd::kDataOut;
  return sptd::kDataUnspecified;
}
}  // namespace

ScsiStatus ExecutePassThrough(Devices& devices, Handle device, const ScsiRequest& request,
                              std::uint32_t timeoutSeconds, ScsiOutcome& out) {
  out = ScsiOutcome{};
  if (device == kInvalidHandle) return ScsiTransportFailure;

  alignas(8) std::uint8_t b[sptd::kBlockSize] = {};
  PutLe16(b + sptd::kLength, sptd::kStructLength);
  std::uint8_t cdbLength = std::min<std::uint8_t>(request.cdbLength, 16);
  b[sptd::kCdbLength] = cdbLength;
  b[sptd::kSenseLength] = kSenseLength;
  b[sptd::kDataIn] = DataDirection(request.direction);
  PutLe32(b + sptd::kTransferLength, request.transferLength);
  PutLe32(b + sptd::kTimeout, timeoutSeconds);
  PutLe32(b + sptd::kDataBuffer, ToWireAddress(request.buffer));
  PutLe32(b + sptd::kSenseOffset, sptd::kSense);
  std::copy_n(request.cdb.begin(), cdbLength, b + sptd::kCdb);

  // The platform reads the block from the output buffer too, so both are the same bytes.
  SysResult r = devices.IoControl(device, kIoctlScsiPassThroughDirect, b, sizeof b, b, sizeof b);
  std::copy_n(b + sptd::kSense, kSenseLength, out.sense.begin());
  out.completionStatus = b[sptd::kScsiStatus];
  out.transferred = std::min(GetLe32(b + sptd::kTransferLength), request.transferLength);

  ScsiCompletion c;
  if (!r.ok) return ClassifyCompletion(c, out.sense);
  switch (out.completionStatus) {
    case 0x00: c.kind = ScsiCompletion::Good; break;
    case kTargetCheckCondition: {
      std::uint8_t key = out.sense[2] & 0x0F;
      if (key <= 1) {
        c.kind = ScsiCompletion::Good;
      } else if (key <= 7) {
        c.kind = ScsiCompletion::TargetStatus;
        c.targetStatus = kTargetCheckCondition;
      } else {
        c.kind = ScsiCompletion::AdapterError;
      }
      break;
    }
    case kTargetBusy:
      c.kind = ScsiCompletion::TargetStatus;
      c.targetStatus = kTargetBusy;
      break;
    default: c.kind = ScsiCompletion::AdapterError; break;
  }
  if (c.kind == ScsiCompletion::TargetStatus) out.targetStatus = c.targetStatus;
  else if (c.kind == ScsiCompletion::AdapterError) out.adapterStatus = out.completionStatus;
  return ClassifyCompletion(c, out.sense);
}

bool PassThroughInquiry(Devices& devices, Handle device, std::uint8_t* buffer, std::uint8_t n) {
  ScsiRequest r{.direction = kScsiDirIn, .transferLength = n, .buffer = buffer, .cdbLength = 6};
  r.cdb[0] = 0x12;
  r.cdb[4] = n;
  ScsiOutcome out;
  return ExecutePassThrough(devices, device, r, kInquiryTimeoutSeconds, out) == ScsiGood;
}

}  // namespace deck
