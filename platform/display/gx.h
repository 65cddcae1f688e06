// gx.dll's entry points, for the platform's table of built-in modules.
#pragma once

int GXOpenInput();
int GXCloseInput();
