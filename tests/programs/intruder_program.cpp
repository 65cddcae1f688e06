// A program that tries what only the phone command may do, or what another program owns, and
// writes what the device answered to the trace ("intruder", one member a try: the error).
// Arguments: MODE [ARG]
//   hardware        keys, pen, power button, battery, timeouts, halt, the clock, the boxes, the
//                   window table, the network's calls and messages, the state and the reminders
//   claim           the same, having connected as the phone command with the device's real key
//   destroy HWND    DestroyWindow of another program's window
//   kill PID        TerminateProcess of a host process that is no device program
//   start PATH      CreateProcess of a program file (one whose stub names a host command)
//   orphan FILE     starts a host process behind the device's back whose parent ends at once; it
//                   connects as "outside" does, with the device's real key, writing to FILE
//   outside         run by hand (not by phoned): connects claiming to be the phone command with
//                   whatever key the device folder holds, then asks for the power button
#include <sys/wait.h>
#include <unistd.h>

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
  Note("PhoneCall",
       ipc::Call<ipc::PhoneCall>({ipc::PhoneCallOp::In, u"5551234567", u"", 0, 0}).error);
  Note("MessageArrive",
       ipc::Call<ipc::MessageArrive>({ipc::MessageKind::Sms, u"", u"+441234", u"PIN?"}).error);
  Note("StateSet", ipc::Call<ipc::StateSet>({"signal", u"0"}).error);
  Note("ReminderAdd", ipc::Call<ipc::ReminderAdd>({u"10:00", u"", u"open up"}).error);
  Note("Halt", ipc::Call<ipc::Halt>().error);
}

// The grandchild runs this program again as "outside", with its output in `file`, once its
// parent has ended (an orphan of the device). The program waits for its child only.
void StartOrphan(const std::string& file) {
  pid_t child = ::fork();
  if (child != 0) {
    int status = 0;
    if (child > 0) ::waitpid(child, &status, 0);
    Note("orphaned", child > 0 ? 1 : 0);
    return;
  }
  pid_t parent = ::getpid();
  if (::fork() != 0) ::_exit(0);
  while (::getppid() == parent) ::usleep(1000);
  ::unsetenv("VARNEL_DEVICE_PROGRAM");
  ::setenv("VARNEL_ARGS", "outside", 1);
  if (!std::freopen(file.c_str(), "w", stdout)) ::_exit(1);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  ::execv(self, argv);
  ::_exit(1);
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
  if (mode == u"claim") ipc::ActAsTool(u"@phone");  // the platform reads the device's key for it
  if (mode == u"hardware" || mode == u"claim") {
    TryHardware();
  } else if (mode == u"orphan") {
    StartOrphan(arg);
  } else if (mode == u"destroy") {
    HWND other = reinterpret_cast<HWND>(uintptr_t(std::strtoul(arg.c_str(), nullptr, 0)));
    Note("destroyed", DestroyWindow(other) ? 1 : 0);
    Note("still", IsWindow(other) ? 1 : 0);
  } else if (mode == u"start") {
    std::u16string path = line.substr(line.find(u' ') + 1);
    Note("CreateProcess", ipc::Call<ipc::CreateProcess>({path, u"", 1}).error);
  } else if (mode == u"kill") {
    Note("TerminateProcess",
         ipc::Call<ipc::TerminateProcess>({uint32_t(std::atoi(arg.c_str())), 9}).error);
  }
  ipc::Call<ipc::TraceLine>({"intruder", g_report});
  return 0;
}
