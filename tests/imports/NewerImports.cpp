// A program that imports what the check must reject: one function newer than NT 4.0 (in the
// table as such) and one the table does not know.
#include <windows.h>

extern "C" __declspec(dllimport) ULONGLONG WINAPI GetTickCount64();
extern "C" __declspec(dllimport) void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO);

int main() {
  SYSTEM_INFO si;
  GetNativeSystemInfo(&si);
  return static_cast<int>(GetTickCount64() & 1) + static_cast<int>(GetTickCount() & 1);
}
