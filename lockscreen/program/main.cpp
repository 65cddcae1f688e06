// Varnel, the lock screen.
#include "common/log.h"
#include "lockscreen/program/startup.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  // The exit code is held while the instance and then the log are closed.
  int exitCode = LockScreenMain(instance, commandLine);
  CloseSingleInstance();
  CloseLog(g_Log);
  return exitCode;
}
