// Varnel, the lock screen.
#include "graphics/log.h"
#include "lockscreen/core/startup.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  int exitCode = LockScreenMain(instance, commandLine);
  CloseSingleInstance();
  CloseLog(g_Log);
  return exitCode;
}
