// gx.dll's input functions: the game API's way to take all hardware keys, the same request as
// AllKeys. Reached through LoadLibrary and GetProcAddress under their decorated names.
#include "platform/display/display.h"
#include "platform/display/gx.h"

int GXOpenInput() { return AllKeys(TRUE) ? 1 : 0; }

int GXCloseInput() { return AllKeys(FALSE) ? 1 : 0; }
