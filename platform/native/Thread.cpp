#include "platform/Thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace deck {

struct Mutex::Impl {
  std::recursive_mutex m;
};
Mutex::Mutex() : impl_(std::make_unique<Impl>()) {}
Mutex::~Mutex() = default;
void Mutex::Acquire() { impl_->m.lock(); }
void Mutex::Release() { impl_->m.unlock(); }

struct Thread::Impl {
  std::thread t;
};
Thread::Thread() = default;
Thread::Thread(std::function<void()> body) : impl_(std::make_unique<Impl>()) {
  impl_->t = std::thread(std::move(body));
}
Thread::~Thread() { Join(); }
Thread::Thread(Thread&& other) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    Join();
    impl_ = std::move(other.impl_);
  }
  return *this;
}
void Thread::Join() {
  if (!impl_) return;
  impl_->t.join();
  impl_.reset();
}

struct ThreadEvent::Impl {
  std::mutex m;
  std::condition_variable cv;
  bool set = false;
  bool manual = false;
};
ThreadEvent::ThreadEvent(bool manualReset) : impl_(std::make_unique<Impl>()) { impl_->manual = manualReset; }
ThreadEvent::~ThreadEvent() = default;
void ThreadEvent::Set() {
  {
    std::lock_guard g(impl_->m);
    impl_->set = true;
  }
  impl_->cv.notify_all();
}
void ThreadEvent::Reset() {
  std::lock_guard g(impl_->m);
  impl_->set = false;
}
bool ThreadEvent::Wait(unsigned ms) {
  std::unique_lock g(impl_->m);
  auto ready = [&] { return impl_->set; };
  if (ms == ~0u) {
    impl_->cv.wait(g, ready);
  } else if (!impl_->cv.wait_for(g, std::chrono::milliseconds(ms), ready)) {
    return false;
  }
  if (!impl_->manual) impl_->set = false;
  return true;
}

}  // namespace deck
