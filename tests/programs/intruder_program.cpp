// A program that tries what only the phone command may do, or what another program owns, and
// writes what the device answered to the trace ("intruder", one member a try: the error).
// Arguments: MODE [ARG]
//   hardware        keys, pen, power button, battery, timeouts, halt, the clock, the boxes and
//                   the window table, first as itself, then claiming to be the phone command
//   destroy HWND    DestroyWindow of another program's window
//   kill PID        TerminateProcess of a host process that is no device program
//   outside         run by hand (not by phoned): connects claiming to be the phone command with
//                   a made-up key, then asks for the power button
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ipc/client.h"
#include "platform/kernel/process.h"
#include "platform/window/window.h"

namespace {

std::string g_report;

void Note(const char* what, uint32_t error) {
  if (!g_report.empty()) g_report += ",";
  g_report += "\"" + std::string(what) + "\":" + std::to_string(error);
}

void TryHardware() {
  Note("InputKey", ipc::Call<ipc::InputKey>({'5', 0}).error);
  Note("InputPen", ipc::Call<ipc::InputPen>({{{10, 10, 0}, {400, 10, 100}}}).error);
  Note("PowerButton", ipc::Call<ipc::PowerButton>().error);
  Note("PowerBattery", ipc::Call<ipc::PowerBattery>({5, 2}).error);
  Note("PowerTimeouts", ipc::Call<ipc::PowerTimeouts>({0, false, 0}).error);
  Note("ClockSet", ipc::Call<ipc::ClockSet>({0}).error);
  Note("ClockAdvance", ipc::Call<ipc::ClockAdvance>({3600000}).error);
  Note("ClockSpeed", ipc::Call<ipc::ClockSpeed>({50000}).error);
  Note("WindowBoxAnswer", ipc::Call<ipc::WindowBoxAnswer>({u"OK"}).error);
  Note("WindowTable", ipc::Call<ipc::WindowTable>().error);
  Note("Halt", ipc::Call<ipc::Halt>().error);
}

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR command_line, int) {
  std::u16string line = command_line;
  std::u16string mode = line.substr(0, line.find(u' '));
  std::string arg;
  if (line.find(u' ') != std::u16string::npos)
    for (char16_t c : line.substr(line.find(u' ') + 1)) arg += char(c);
  if (mode == u"outside") {
    ipc::ActAsTool(u"@phone");
    Note("PowerButton", ipc::Call<ipc::PowerButton>().error);
    std::printf("{%s}\n", g_report.c_str());
    return 0;
  }
  if (mode == u"hardware") {
    TryHardware();
    ipc::ActAsTool(u"@phone");  // the platform reads the device's key for it: still itself
    Note("again", 0);
    TryHardware();
  } else if (mode == u"destroy") {
    HWND other = reinterpret_cast<HWND>(uintptr_t(std::strtoul(arg.c_str(), nullptr, 0)));
    Note("destroyed", DestroyWindow(other) ? 1 : 0);
    Note("still", IsWindow(other) ? 1 : 0);
  } else if (mode == u"kill") {
    Note("TerminateProcess", ipc::Call<ipc::TerminateProcess>({uint32_t(std::atoi(arg.c_str())), 9}).error);
  }
  ipc::Call<ipc::TraceLine>({"intruder", g_report});
  return 0;
}
