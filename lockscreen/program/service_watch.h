// The service watched from the lock screen: when Kestrin's process has ended (the service was
// killed or crashed), the lock screen starts it again, and the service takes the running lock
// screen as it finds it. A thread of its own sleeps on the service's process; it looks for the
// service's window every half second only while there is none.
#pragma once

void StartServiceWatch();
void StopServiceWatch();
