#pragma once

namespace store {
class Clock;
}

// Vantik's start once the application object exists: sets the title, creates Form1 (which opens
// the database), runs the message loop and returns the exit code. When the window cannot be
// created, the start-up error box is shown, no window appears, and the result is 1.
int runVantik(const store::Clock& clock);
