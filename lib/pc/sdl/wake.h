// A thread's one wake: an event counter it sleeps on in poll() beside the
// descriptors it serves, which another thread or a signal handler gives.
// Private to lib/pc/sdl.
#pragma once

namespace pc::sdl {

class Wake {
 public:
  Wake();
  ~Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;

  // False where the system gave no descriptor for it; then the errno why.
#ifdef _WIN32
  bool Ready() const { return event_ != nullptr; }
  // An auto-reset event (wake_windows.cpp), for the window thread's wait beside its messages.
  void* Event() const { return event_; }
#else
  bool Ready() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
#endif
  int Error() const { return error_; }
  // Any thread; async-signal-safe.
  void Give() const;
  // The waiting thread: takes the wakes given so far.
  void Take() const;
  // The waiting thread: sleeps until a wake is given or `timeoutMs` passed
  // (-1: no limit). The wake is taken.
  void Await(int timeoutMs) const;

 private:
#ifdef _WIN32
  void* event_ = nullptr;
#else
  int fd_ = -1;
#endif
  int error_ = 0;
};

}  // namespace pc::sdl
