// When a program ends, decided the same way on every machine: input is taken
// in at each poll, and a quit request or a break ends the program with 255.
#pragma once

#include <functional>

namespace pc {

// Asks the program to end at its next poll of any kind. Any thread; a
// signal handler sets the flag itself (pc::machine.quitRequested) and wakes
// the machine's threads its own way.
void RequestQuit();
bool QuitRequested();

// The end of a frame and the taking in of input: what the program drew goes
// to the screen, the input the machine gathered since the last poll (keys,
// breaks, mouse motion) is taken in, and a quit request ends the program.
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
