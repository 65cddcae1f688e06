#include "service/keyboard_hook.h"

void InstallKeyboardHook() {}
void RemoveKeyboardHook() {}
