#include "cdrom/CdEngine.h"

namespace deck {

// Filled in with the transports; until then the engine has none.
struct CdEngine::DriveObjects {};

namespace {
SystemFamily FamilyOf(const VersionInfo& v) {
  if (v.platformId == win::kPlatformWindows) return SystemFamily::Win9x;
  if (v.platformId == win::kPlatformNt) return SystemFamily::Nt;
  return SystemFamily::Other;
}
}  // namespace

CdEngine::CdEngine(System& sys) : sys_(sys), family_(FamilyOf(sys.Version())) {}
CdEngine::~CdEngine() { CloseDrive(); }

std::uint32_t CdEngine::SelectDrive(const CdDevice& device) {
  CloseDrive();
  transports_ = 0;
  opened_ = true;
  readMethod_ = 1;
  return transports_;
}

void CdEngine::CloseDrive() { t_.reset(); }

int CdEngine::IsUnitReady() { return 0; }
int CdEngine::IsTrayOpen() { return 1; }
CdResult CdEngine::Play(std::uint32_t, std::uint32_t) { return CdInvalidRequest; }
CdResult CdEngine::Pause(int) { return CdInvalidRequest; }
CdResult CdEngine::Stop() { return CdInvalidRequest; }
CdResult CdEngine::Eject() {
  Stop();
  return CdInvalidRequest;
}
CdResult CdEngine::Load() { return CdInvalidRequest; }
CdResult CdEngine::GetStatus(DriveStatus&) { return CdInvalidRequest; }
CdResult CdEngine::Seek(std::uint32_t) {
  Stop();
  return CdInvalidRequest;
}
CdResult CdEngine::ReadDiscInfo(DiscInfo& info, int) {
  info.Reset();
  return CdInvalidRequest;
}
CdResult CdEngine::LoadTitles(DiscInfo&) { return CdInvalidRequest; }
CdResult CdEngine::SaveTitles(const DiscInfo&) { return CdInvalidRequest; }
void CdEngine::Shuffle(DiscInfo& info) {
  // The C runtime's generator (0..32767), seeded from the millisecond clock, so two
  // shuffles in the same millisecond agree on every platform.
  std::uint32_t state = sys_.TickCount();
  auto draw = [&state] {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  };
  PlayList scratch = info.normalOrder;
  info.randomOrder.clear();
  for (std::size_t i = 0; i < info.normalOrder.size(); ++i) {
    std::size_t n = static_cast<std::size_t>(draw()) % scratch.size();
    info.randomOrder.push_back(scratch[n]);
    scratch.erase(scratch.begin() + static_cast<std::ptrdiff_t>(n));
  }
}
CdResult CdEngine::ReadAudio(const RawReadRequest&) { return CdInvalidRequest; }
void CdEngine::SetReadSpeed(std::uint32_t) {}

}  // namespace deck
