#pragma once
// Threads and locks of the program's own, over the system's threads and critical sections
// on Windows (no POSIX thread runtime, nothing newer than Windows 95 and NT 4.0) and over
// the standard library on the host.

#include <functional>
#include <memory>

namespace deck {

// A critical section: re-entrant for the thread that holds it, on every platform alike.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Acquire();
  void Release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Holds a mutex for its scope; Release and Acquire let a holder step out in between.
class Lock {
 public:
  explicit Lock(Mutex& m) : m_(&m) { m_->Acquire(); }
  ~Lock() {
    if (held_) m_->Release();
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Release() {
    if (held_) m_->Release();
    held_ = false;
  }
  void Acquire() {
    if (!held_) m_->Acquire();
    held_ = true;
  }

 private:
  Mutex* m_;
  bool held_ = true;
};

// Runs a callable on a thread of its own. The destructor waits for it to return.
class Thread {
 public:
  Thread();
  explicit Thread(std::function<void()> body);
  ~Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;  // joins the thread it held first

  // Started and not joined yet; false too when the system had no thread to give.
  bool Running() const { return impl_ != nullptr; }
  void Join();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A manual- or auto-reset event between threads: Wait returns true once set, false when
// the time ran out.
class ThreadEvent {
 public:
  explicit ThreadEvent(bool manualReset = false);
  ~ThreadEvent();
  ThreadEvent(const ThreadEvent&) = delete;
  ThreadEvent& operator=(const ThreadEvent&) = delete;

  void Set();
  void Reset();
  bool Wait(unsigned ms);  // ~0u waits without limit

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace deck
