#include "emulation/VirtualDrive.h"

namespace deck::emu {

struct VirtualDrive::State {};

VirtualDrive::VirtualDrive(const DriveModel& model, Clock& clock, VirtualDriveOptions options)
    : model_(model), clock_(clock), options_(options), state_(std::make_unique<State>()) {}
VirtualDrive::~VirtualDrive() = default;

}  // namespace deck::emu
