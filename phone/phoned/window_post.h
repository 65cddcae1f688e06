// What the registry's broker needs of the window family: posting to a window of any program from
// phoned itself.
#pragma once

#include <cstdint>

namespace windows {

// As PostMessage from another program would (in order, traced as a post from "phoned"); false for
// an invalid window.
bool PostFromDevice(uint32_t hwnd, uint32_t message, uint64_t wparam, int64_t lparam);

}  // namespace windows
