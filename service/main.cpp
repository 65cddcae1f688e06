// Kestrin, the background service of the lock-screen suite.
#include "service/startup.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR command_line, int) {
  return ServiceMain(instance, command_line);
}
