// The quit signals, SIGINT, SIGTERM and SIGHUP: a break at the program's next
// keyboard check.
#include <pthread.h>

#include <csignal>

#include "pc/machine.h"
#include "pc/sdl/quit_requests.h"
#include "pc/sdl/sdl_machine.h"

namespace pc::sdl {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The wakes of the running machine's two threads, for the signal handler.
const Wake* quitWakes[2] = {nullptr, nullptr};

void OnQuitSignal(int) {
  machine.quitRequested.set = true;
  for (const Wake* wake : quitWakes) {
    if (wake) wake->Give();
  }
}

// The signals go to the program's thread, so that a file operation they
// interrupt ends as a break; every thread the window starts leaves them alone.
void BlockQuitSignals(int how) {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kQuitSignals) sigaddset(&set, signal);
  pthread_sigmask(how, &set, nullptr);
}

}  // namespace

void HoldQuitRequests() { BlockQuitSignals(SIG_BLOCK); }

void CatchQuitRequests(const SdlMachine& desktop) {
  quitWakes[0] = &desktop.ProgramWake();
  quitWakes[1] = &desktop.WindowWake();
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  for (int signal : kQuitSignals) sigaction(signal, &action, nullptr);
}

void TakeQuitRequestsHere() { BlockQuitSignals(SIG_UNBLOCK); }

void ForgetQuitRequests() { quitWakes[0] = quitWakes[1] = nullptr; }

}  // namespace pc::sdl
