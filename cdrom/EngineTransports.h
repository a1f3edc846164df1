#pragma once
// The three ways the engine reaches the selected drive, each behind one interface, and
// the order in which every operation tries them. A transport answers an operation it
// carries with a CdResult already mapped from its own codes, and one it does not carry
// with kNotCarried; the engine uses the first present transport of the operation's order,
// and only that one.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "cdrom/CdTypes.h"
#include "cdrom/Toc.h"

namespace deck {

class CdClassDevice;
class ScsiDevice;
class VendorDrive;

using Carried = std::optional<CdResult>;
inline constexpr std::nullopt_t kNotCarried = std::nullopt;

// A position report before the engine fills the caller's record from it.
struct StatusReading {
  std::int32_t state = StateNotReady;  // PlayerState
  SubChannelPosition position;         // meaningless while NotReady
};

class DriveTransport {
 public:
  virtual ~DriveTransport() = default;
  virtual std::uint32_t Bit() const = 0;

  // Ready: a disc is in and the drive answers. TrayOpen: the tray is open or not ready.
  virtual std::optional<bool> UnitReady() { return std::nullopt; }
  virtual std::optional<bool> TrayOpen() {
    std::optional<bool> ready = UnitReady();
    return ready ? std::optional<bool>(!*ready) : std::nullopt;
  }
  virtual Carried Play(std::uint32_t start, std::uint32_t length) { return kNotCarried; }
  virtual Carried Pause(bool pause) { return kNotCarried; }
  virtual Carried Stop() { return kNotCarried; }
  virtual Carried Eject() { return kNotCarried; }
  virtual Carried Load() { return kNotCarried; }
  virtual Carried Seek(std::uint32_t address) { return kNotCarried; }
  virtual Carried Status(StatusReading& out) { return kNotCarried; }
  // The transport's own table of contents (control/ADR in the SCSI layout), merged into
  // the track list the SCSI reading made. Whole: tracks beyond it are not on the disc.
  virtual Carried Toc(TableOfContents& toc) { return kNotCarried; }
  virtual bool TocIsWhole() const { return false; }
};

std::unique_ptr<DriveTransport> MakeClassTransport(std::unique_ptr<CdClassDevice> device);
std::unique_ptr<DriveTransport> MakeVendorTransport(std::unique_ptr<VendorDrive> drive);
// The SCSI transport uses the device; the engine keeps it for disc reading and raw reads.
std::unique_ptr<DriveTransport> MakeScsiTransport(ScsiDevice& device);

enum class EngineOp : std::size_t { UnitReady, TrayOpen, Play, Pause, Stop, Eject, Load, Status, Seek, Toc, Count };

struct TransportOrder {
  EngineOp op;
  std::array<std::uint32_t, 4> bits;  // tried first to last; 0 ends the list early
};

// Digital playback, when it is on, comes first for what playing is made of; it passes
// to the drive's own transport what it cannot do.
inline constexpr std::array<TransportOrder, static_cast<std::size_t>(EngineOp::Count)> kTransportOrders = {{
    {EngineOp::UnitReady, {TransportClass, TransportScsi, TransportVendor}},
    {EngineOp::TrayOpen, {TransportClass, TransportVendor, TransportScsi}},
    {EngineOp::Play, {TransportDigital, TransportClass, TransportVendor, TransportScsi}},
    {EngineOp::Pause, {TransportDigital, TransportClass, TransportVendor, TransportScsi}},
    {EngineOp::Stop, {TransportDigital, TransportClass, TransportVendor, TransportScsi}},
    {EngineOp::Eject, {TransportClass, TransportScsi, TransportVendor}},
    {EngineOp::Load, {TransportClass, TransportScsi, TransportVendor}},
    {EngineOp::Status, {TransportDigital, TransportClass, TransportVendor, TransportScsi}},
    {EngineOp::Seek, {TransportDigital, TransportClass, TransportVendor, TransportScsi}},
    // SCSI reads the disc in a step of its own before this one.
    {EngineOp::Toc, {TransportClass, TransportVendor, 0}},
}};

constexpr bool OrdersInOpOrder() {
  for (std::size_t i = 0; i < kTransportOrders.size(); ++i)
    if (static_cast<std::size_t>(kTransportOrders[i].op) != i) return false;
  return true;
}
static_assert(OrdersInOpOrder(), "one row per operation, in the order of EngineOp");

constexpr const std::array<std::uint32_t, 4>& OrderOf(EngineOp op) {
  return kTransportOrders[static_cast<std::size_t>(op)].bits;
}

}  // namespace deck
