#include "service/keyboard_hook.h"

// Stand-in: no hook until the keyboard hook is built.
void InstallKeyboardHook() {}

// Stand-in: no hook until the keyboard hook is built.
void RemoveKeyboardHook() {}
