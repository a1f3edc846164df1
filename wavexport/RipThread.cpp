#include "wavexport/RipThread.h"

#include "platform/Thread.h"

namespace deck {

struct RipThread::Impl {
  Thread thread;
};

RipThread::RipThread(RipContext& context) : context_(context) {}

RipThread::~RipThread() = default;  // Thread's destructor waits for the body

bool RipThread::Start() {
  if (impl_) return false;
  auto impl = std::make_unique<Impl>();
  impl->thread = Thread([this] { RipThreadMain(context_); });
  if (!impl->thread.Running()) return false;
  impl_ = std::move(impl);
  return true;
}

}  // namespace deck
