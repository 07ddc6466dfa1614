// When a program ends, decided the same way on every machine: input is taken
// in at each poll, and a quit request or a break ends the program with 255.
#pragma once

#include <atomic>
#include <functional>

namespace pc {

// Set from signal handlers and the window's close button: ends the program at
// its next poll of any kind.
extern std::atomic<bool> quitRequested;

// Takes in the input the machine gathered since the last poll (keys, breaks,
// mouse motion) and ends the program when a quit was requested.
void PollInput();
// Ends the program with 255 if a break is waiting (after "^C" when echoed).
void CheckBreak();
// Ends the program with 255 if the host asked it to quit.
void CheckQuit();
// Runs a program's body to its end, however it ends; the exit code it leaves with.
int RunProgram(const std::function<void()>& body);

// The exit code a program leaves with: a break or a quit still pending when it
// ends makes it 255, so that whoever started it stops too. A program that ends
// with 255 leaves no keys in the buffer for the next one.
int ExitCodeAtEnd(int code);

}  // namespace pc
