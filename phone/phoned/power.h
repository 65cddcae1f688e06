// What the input family needs of the power manager. Loop thread only.
#pragma once

namespace power {

// A key or the pen: restarts the idle timer and turns the display on. True when the device was
// suspended: then the input only woke it and goes no further.
bool UserActivity();

// The power button (`phone power`, the power key, keybd_event with VK_OFF).
void PowerButton();

}  // namespace power
