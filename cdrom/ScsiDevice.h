#pragma once
// Executes one ScsiRequest on one device, over ASPI (95/98 family) or NT pass-through,
// and keeps what the command left: status bytes and the 14 sense bytes.

#include <cstdint>

#include "cdrom/AspiLibrary.h"
#include "cdrom/ScsiRequest.h"
#include "platform/System.h"

namespace deck {

class ScsiDevice {
 public:
  enum class Kind { Aspi, PassThrough };

  // ASPI: the library is the caller's and outlives the device.
  ScsiDevice(AspiLibrary& aspi, const AspiAddress& address);
  // Pass-through on a device handle the caller owns (kInvalidHandle makes every command fail).
  ScsiDevice(Devices& devices, Handle device);
  virtual ~ScsiDevice() = default;
  ScsiDevice(const ScsiDevice&) = delete;
  ScsiDevice& operator=(const ScsiDevice&) = delete;

  virtual ScsiStatus Execute(ScsiRequest& request);

  Kind kind() const { return kind_; }
  // ASPI: both entry points present; pass-through: always (a bad handle shows as failing commands).
  bool usable() const;
  std::uint8_t hostAdapterCount() const { return adapterCount_; }
  const AspiAddress& address() const { return address_; }
  Handle handle() const { return handle_; }

  // Writes the LUN into CDB byte 1 before sending (discovery's scan of old targets).
  void SetLunInCdb(bool on) { lunInCdb_ = on; }
  bool lunInCdb() const { return lunInCdb_; }

  const ScsiOutcome& last() const { return last_; }
  const SenseData& sense() const { return last_.sense; }
  std::uint8_t senseKey() const { return last_.sense[2] & 0x0F; }

 protected:
  // For stand-ins in tests that answer requests themselves.
  explicit ScsiDevice(Kind kind) : kind_(kind) {}
  ScsiOutcome last_{};

 private:
  Kind kind_;
  Devices* devices_ = nullptr;  // pass-through only
  AspiLibrary* aspi_ = nullptr;
  AspiAddress address_{};
  std::uint8_t adapterCount_ = 0;
  Handle handle_ = kInvalidHandle;
  bool lunInCdb_ = false;
};

}  // namespace deck
