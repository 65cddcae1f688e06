// Varnel Settings, the settings program.
#include "common/log.h"
#include "settings/program.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  int exitCode = SettingsMain(instance, commandLine);
  CloseLog(g_Log);
  return exitCode;
}
