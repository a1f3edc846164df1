#pragma once
// A ScsiDevice that answers requests itself, recording every command block it was given.

#include <functional>
#include <vector>

#include "cdrom/ScsiDevice.h"

namespace deck::testing {

class FakeScsiDevice : public ScsiDevice {
 public:
  // Fills the request's buffer and returns the status; transferred defaults to the length asked.
  std::function<ScsiStatus(ScsiRequest&, ScsiOutcome&)> answer = [](ScsiRequest&, ScsiOutcome&) {
    return ScsiGood;
  };
  std::vector<ScsiRequest> requests;
  std::vector<std::vector<std::uint8_t>> sent;  // data of out-going requests

  FakeScsiDevice() : ScsiDevice(Kind::PassThrough) {}
  ScsiStatus Execute(ScsiRequest& r) override {
    if (lunInCdb()) PutLunInCdb(r, 0);
    requests.push_back(r);
    if (r.direction == kScsiDirOut) {
      auto* p = static_cast<std::uint8_t*>(r.buffer);
      sent.emplace_back(p, p + r.transferLength);
    }
    last_ = ScsiOutcome{};
    last_.transferred = r.transferLength;
    return answer(r, last_);
  }
};

// Copies a canned reply into a request's buffer, cut to the allocation length.
inline void Serve(ScsiRequest& r, const std::vector<std::uint8_t>& reply) {
  std::size_t n = std::min<std::size_t>(reply.size(), r.transferLength);
  std::copy_n(reply.begin(), n, static_cast<std::uint8_t*>(r.buffer));
}

}  // namespace deck::testing
