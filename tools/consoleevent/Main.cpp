// Delivers a console control event to a program as Windows does, for the events Wine
// never sends (a console window closed, log-off, shut-down): a thread of the program
// starts at the system's control routine with the event's code and runs the program's
// handlers. For close, log-off and shut-down Windows ends the program once the handler
// returns; so does this.
//
//   consoleevent EVENT FILE PROGRAM [ARGS...]
//
// starts PROGRAM, waits until FILE exists (the program is under way), delivers EVENT
// (close, logoff, shutdown, c, break), and exits with the program's exit status.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool EventCode(const char* name, DWORD& code) {
  static const struct {
    const char* name;
    DWORD code;
  } kEvents[] = {{"c", CTRL_C_EVENT},
                 {"break", CTRL_BREAK_EVENT},
                 {"close", CTRL_CLOSE_EVENT},
                 {"logoff", CTRL_LOGOFF_EVENT},
                 {"shutdown", CTRL_SHUTDOWN_EVENT}};
  for (const auto& e : kEvents)
    if (std::strcmp(name, e.name) == 0) {
      code = e.code;
      return true;
    }
  return false;
}

int Fail(const char* what) {
  std::fprintf(stderr, "consoleevent: %s (%lu)\n", what, ::GetLastError());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  DWORD event = 0;
  if (argc < 4 || !EventCode(argv[1], event)) {
    std::fputs("usage: consoleevent close|logoff|shutdown|c|break FILE PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  std::string line;
  for (int i = 3; i < argc; ++i) line += (i > 3 ? " \"" : "\"") + std::string(argv[i]) + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return Fail("the program could not be started");
  for (int i = 0; i < 60000 && ::GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i)
    if (::WaitForSingleObject(pi.hProcess, 1) == WAIT_OBJECT_0) {
      std::fputs("consoleevent: the program ended before the file appeared\n", stderr);
      return 2;
    }
  // kernel32 lies at the same address in every process of the session.
  auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "CtrlRoutine")));
  if (!routine) return Fail("the system has no control routine");
  const DWORD start = ::GetTickCount();
  HANDLE thread = ::CreateRemoteThread(pi.hProcess, nullptr, 0, routine,
                                       reinterpret_cast<void*>(static_cast<ULONG_PTR>(event)), 0, nullptr);
  if (!thread) return Fail("the event could not be delivered");
  const HANDLE both[] = {thread, pi.hProcess};
  if (::WaitForMultipleObjects(2, both, FALSE, 60000) == WAIT_OBJECT_0) {
    std::fprintf(stderr, "consoleevent: the handler returned after %lu ms\n", ::GetTickCount() - start);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
        ::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
      std::fputs("consoleevent: the program is ended as the system ends it\n", stderr);
      ::TerminateProcess(pi.hProcess, 0xC000013A);  // STATUS_CONTROL_C_EXIT
    }
  }
  if (::WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) return Fail("the program did not end");
  DWORD status = 0;
  ::GetExitCodeProcess(pi.hProcess, &status);
  return static_cast<int>(status);
}
