#include <atomic>

#include "tools/deckinfo/ToolSystem.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace deckinfo {

namespace {

std::atomic<std::int32_t> g_stop{0};
std::atomic<bool> g_cleanedUp{false};

#ifdef _WIN32
// Runs on a thread of its own. After the close, log-off and shut-down events Windows ends
// the process once the handler returns, so it waits until the command has removed its
// part files (the system allows about five seconds).
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (g_stop.exchange(1) != 0 && (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)) return FALSE;
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    for (int i = 0; i < 450 && !g_cleanedUp; ++i) ::Sleep(10);
  }
  return TRUE;
}
#else
extern "C" void OnSignal(int signal) {
  if (g_stop.exchange(1) != 0) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

}  // namespace

StopOnSignals::StopOnSignals() {
  g_stop = 0;
  g_cleanedUp = false;
#ifdef _WIN32
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaction(s, &action, nullptr);
#endif
}

StopOnSignals::~StopOnSignals() {
  // First: the system calls the handlers holding the lock that removing one takes, so a
  // close handler still waiting here would hold up the removal until its time ran out.
  g_cleanedUp = true;
#ifdef _WIN32
  ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
#else
  for (int s : kSignals) std::signal(s, SIG_DFL);
#endif
}

std::atomic<std::int32_t>& StopOnSignals::flag() { return g_stop; }

}  // namespace deckinfo
