#include "platform/Thread.h"

#include <windows.h>
#include <process.h>

namespace deck {

struct Mutex::Impl {
  CRITICAL_SECTION cs;
};
Mutex::Mutex() : impl_(std::make_unique<Impl>()) { ::InitializeCriticalSection(&impl_->cs); }
Mutex::~Mutex() { ::DeleteCriticalSection(&impl_->cs); }
void Mutex::Acquire() { ::EnterCriticalSection(&impl_->cs); }
void Mutex::Release() { ::LeaveCriticalSection(&impl_->cs); }

struct Thread::Impl {
  std::function<void()> body;
  HANDLE handle = nullptr;
};

namespace {
// _beginthreadex rather than CreateThread: the C runtime sets up its per-thread data.
unsigned __stdcall ThreadStart(void* p) {
  static_cast<std::function<void()>*>(p)->operator()();
  return 0;
}
}  // namespace

Thread::Thread() = default;
Thread::Thread(std::function<void()> body) : impl_(std::make_unique<Impl>()) {
  impl_->body = std::move(body);
  uintptr_t h = ::_beginthreadex(nullptr, 0, ThreadStart, &impl_->body, 0, nullptr);
  if (h == 0) {
    impl_.reset();  // out of threads: Running() tells the caller
    return;
  }
  impl_->handle = reinterpret_cast<HANDLE>(h);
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
  ::WaitForSingleObject(impl_->handle, INFINITE);
  ::CloseHandle(impl_->handle);
  impl_.reset();
}

struct ThreadEvent::Impl {
  HANDLE h = nullptr;
};
ThreadEvent::ThreadEvent(bool manualReset) : impl_(std::make_unique<Impl>()) {
  impl_->h = ::CreateEventA(nullptr, manualReset, FALSE, nullptr);
}
ThreadEvent::~ThreadEvent() {
  if (impl_->h) ::CloseHandle(impl_->h);
}
void ThreadEvent::Set() { ::SetEvent(impl_->h); }
void ThreadEvent::Reset() { ::ResetEvent(impl_->h); }
bool ThreadEvent::Wait(unsigned ms) {
  return ::WaitForSingleObject(impl_->h, ms == ~0u ? INFINITE : ms) == WAIT_OBJECT_0;
}

}  // namespace deck

// The compiler's runtime makes its locks' semaphores with CreateSemaphoreW, which Windows
// 95/98 export only as a stub that fails. Its import slot is filled here instead: unnamed
// semaphores (all it asks for) come from CreateSemaphoreA, which every system implements.
namespace {
HANDLE WINAPI CreateSemaphoreAnyForm(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCWSTR name) {
  if (name) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return ::CreateSemaphoreA(security, initial, maximum, nullptr);
}
}  // namespace

extern "C" {
extern void* const deck_CreateSemaphoreW_slot __asm__("__imp__CreateSemaphoreW@16");
void* const deck_CreateSemaphoreW_slot = reinterpret_cast<void*>(&CreateSemaphoreAnyForm);
}
