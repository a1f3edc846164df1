// The Win32 thread, critical-section and event implementation.
#include "native/platform/ThreadCases.h"

#include <windows.h>

namespace deck {

// The runtime's locks take their semaphores through the CreateSemaphoreW slot, which the
// thread types fill with an ANSI form that Windows 95/98 implement.
TEST(Thread, RuntimeSemaphoresWorkWithoutTheWideFunction) {
  Mutex keepsTheSlotLinked;
  HANDLE s = ::CreateSemaphoreW(nullptr, 0, 1, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(::WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(::ReleaseSemaphore(s, 1, nullptr));
  EXPECT_EQ(::WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  ::CloseHandle(s);
  EXPECT_EQ(::CreateSemaphoreW(nullptr, 0, 1, L"named"), nullptr) << "named ones are not what the runtime asks for";
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace deck
