// The sensors family's interface to the rest of phoned (on its loop thread).
#pragma once

namespace sensors {

// The calls changed: during a connected call the phone program keeps the display off while
// something is near the proximity sensor, and on again when it goes away or the call ends.
void CallsChanged();

}  // namespace sensors
