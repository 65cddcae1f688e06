// The entry of every device program: the platform's main hands over to the program's WinMain
// with the command line and show command it was started with.
#include "platform/database/sqlite_files.h"
#include "platform/kernel/process.h"

int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR command_line, int show);

int main() {
  UseDeviceFilesInSqlite();
  return WinMain(reinterpret_cast<HINSTANCE>(uintptr_t(1)), nullptr, GetCommandLine(),
                 GetStartupShowCommand());
}
