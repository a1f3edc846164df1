#pragma once
// gtest's thread start-up signal over a Win32 event: the win32 thread model's standard
// library has no std::mutex or std::condition_variable, which gtest's own one needs.

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {

class Notification {
 public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  void Notify();
  void WaitForNotification();

 private:
  void* event_;
};

}  // namespace testing::internal
