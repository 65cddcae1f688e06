/*
 * Passes the instance and command line to RunBrowser and returns its result.
 */
#include "browser/program.h"

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  return RunBrowser(instance, commandLine);
}
