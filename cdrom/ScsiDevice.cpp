#include "cdrom/ScsiDevice.h"

#include "cdrom/PassThrough.h"

namespace deck {

ScsiStatus ClassifyCompletion(const ScsiCompletion& c, const SenseData& sense) {
  switch (c.kind) {
    case ScsiCompletion::Good: return ScsiGood;
    case ScsiCompletion::AdapterError: return ScsiAdapterError;
    case ScsiCompletion::TransportFailure: return ScsiTransportFailure;
    case ScsiCompletion::TargetStatus: break;
  }
  switch (c.targetStatus) {
    case kTargetCheckCondition: {
      std::uint8_t key = sense[2] & 0x0F;
      if (key <= 1) return ScsiGood;
      if (key <= 8) return static_cast<ScsiStatus>(0x30 + key);
      if (key == 0x0B) return ScsiAbortedCommand;
      return ScsiOtherStatus;
    }
    case kTargetBusy: return ScsiTargetBusy;
    case kTargetReservationConflict: return ScsiReservationConflict;
    default: return ScsiOtherStatus;
  }
}

ScsiDevice::ScsiDevice(AspiLibrary& aspi, const AspiAddress& address)
    : kind_(Kind::Aspi), aspi_(&aspi), address_(address),
      adapterCount_(aspi.HostAdapterCount()) {}

ScsiDevice::ScsiDevice(Devices& devices, Handle device)
    : kind_(Kind::PassThrough), devices_(&devices), handle_(device) {}

bool ScsiDevice::usable() const {
  if (kind_ == Kind::Aspi) return aspi_ != nullptr && aspi_->usable();
  return true;
}

ScsiStatus ScsiDevice::Execute(ScsiRequest& request) {
  last_ = ScsiOutcome{};
  if (lunInCdb_) PutLunInCdb(request, address_.lun);
  if (kind_ == Kind::Aspi) {
    if (aspi_ == nullptr) return ScsiNoEntryPoint;
    return aspi_->ExecuteScsi(address_, request, last_);
  }
  return ExecutePassThrough(*devices_, handle_, request, kPassThroughTimeoutSeconds, last_);
}

}  // namespace deck
