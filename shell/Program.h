#pragma once
// The program's entry: start-up, the event loop and the end.

#include <functional>

namespace shell {

// Runs start-up and the event loop inside one guard. Returns what body returns, or 1
// after showing a caught exception in the standard error display (on stderr when
// there is no application object yet to show a box with).
int GuardedRun(const std::function<int()>& body) noexcept;

// Creates the connection and Form1 and shows it; Form2 and Form3 are made by makeHidden
// (CreateHiddenForms) on the event loop once Form1 has been drawn, or sooner when
// "Izdavanje knjige" is clicked before. When making them fails, the failure is shown as
// a failed start-up's is and the event loop ends with 1.
void ShowMainWindow(std::function<void()> makeHidden);

// Creates the application object, then Form1, Form2 and Form3, shows Form1 and runs
// the event loop until it closes. 0 on a normal end, 1 when start-up failed.
int Main(int argc, char** argv);

}  // namespace shell
