// The service watched from the lock screen: when Kestrin's window has gone (the service was killed
// or crashed), the lock screen starts it again, and the service takes the running lock screen as it
// finds it. A look every half second on a thread of its own.
#pragma once

void StartServiceWatch();
void StopServiceWatch();
