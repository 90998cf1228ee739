#pragma once

namespace store {
class Clock;
}

namespace vantik {

// Vantik's start once the application object exists: sets the title, creates Form1 (which opens
// the database), runs the message loop and returns the exit code. When the window cannot be
// created, the start-up error box is shown, no window appears, and the result is 1.
int run(const store::Clock& clock);

} // namespace vantik
