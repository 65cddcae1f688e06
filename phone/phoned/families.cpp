// Every family of phoned, set up before the loop starts (one line each).
namespace families {

// Sets up the families one after another, in the order InitAll lists them. Main calls it once the
// clock, trace and tool key exist and before it listens on the socket, so requests find their
// handlers registered. No set-up call reports failure here.
void InitCore();
void InitProcesses();
void InitNamed();
void InitDisplay();
void InitWindows();
void InitRegistry();
void InitInput();
void InitPower();
void InitShell();
void InitHardware();
void InitContacts();
void InitTelephony();
void InitPhoneProgram();
void InitSound();
void InitSensors();
void InitRadios();
void InitState();
void InitMessaging();
void InitTimeNotifications();
void InitCalendar();

void InitAll() {
  InitCore();
  InitProcesses();
  InitNamed();
  InitDisplay();
  InitWindows();
  InitRegistry();
  InitInput();
  InitPower();
  InitShell();
  InitHardware();
  InitContacts();
  InitTelephony();
  InitPhoneProgram();
  InitSound();
  InitSensors();
  InitRadios();
  InitState();
  InitMessaging();
  InitTimeNotifications();
  InitCalendar();
}

}  // namespace families
