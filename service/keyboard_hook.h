// The service's low-level keyboard hook. Not installed until the hook's keys are handled.
#pragma once

void InstallKeyboardHook();
void RemoveKeyboardHook();
