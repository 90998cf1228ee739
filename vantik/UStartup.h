#pragma once

namespace store {
class Clock;
}

namespace vantik {

// How Vantik was started: by hand, or by the desktop session's autostart entry (--at-login).
enum class StartMode { ByHand, AtLogin };

// The option of the autostart entry.
inline constexpr char kAtLoginOption[] = "--at-login";

// Vantik's start once the application object exists: sets the title, creates Form1 (which opens
// the database), runs the message loop and returns the exit code. When the window cannot be
// created, the start-up error box is shown, no window appears, and the result is 1. At login,
// a working folder without 4rd.mdb ends the run at once with 0 and no box.
int run(const store::Clock& clock, StartMode mode = StartMode::ByHand);

} // namespace vantik
