#pragma once
// The toolkit's time in seconds: what timers, animations and the timing of touches read. It is
// the system's monotonic time, unless a test takes it over and moves it by hand.

namespace foundation {

double clockNow();
// Stops the clock where it stands (true), or gives it back to the system (false).
void setClockManual(bool manual);
bool isClockManual();
// Moves a stopped clock on and wakes the main loop, so that what is due by then happens.
void advanceClock(double seconds);

} // namespace foundation
