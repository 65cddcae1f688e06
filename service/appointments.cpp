#include "service/appointments.h"

#include "common/log.h"

AppointmentState Appointments;

namespace {

DWORD AppointmentThreadBody(LPVOID) {
  while (WaitForSingleObject(Appointments.AppointmentEvent, INFINITE) == WAIT_OBJECT_0) {
    if (Appointments.StopRequested) break;
  }
  return 0;
}

}  // namespace

void PoomLogon() {}
void PoomLogoff() {}

void StartAppointmentThread() {
  Appointments.StopRequested = false;
  Appointments.AppointmentEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  Appointments.AppointmentThread = CreateThread(nullptr, 0, AppointmentThreadBody, nullptr, 0, nullptr);
}

void StopAppointmentThread() {
  RequestAppointmentStop();
  if (Appointments.AppointmentEvent) SetEvent(Appointments.AppointmentEvent);
  if (Appointments.AppointmentThread && WaitForSingleObject(Appointments.AppointmentThread, 500) != WAIT_OBJECT_0)
    TerminateThread(Appointments.AppointmentThread, 0);
  if (Appointments.AppointmentThread) CloseHandle(Appointments.AppointmentThread);
  if (Appointments.AppointmentEvent) CloseHandle(Appointments.AppointmentEvent);
  Appointments.AppointmentThread = Appointments.AppointmentEvent = nullptr;
}

bool AppointmentReadInProgress() { return false; }
void RequestAppointmentStop() { Appointments.StopRequested = true; }
void PulseAppointmentThread() {
  if (Appointments.AppointmentEvent) PulseEvent(Appointments.AppointmentEvent);
}
void SubscribeFolder(DWORD) {}
void RewriteTaskCache() {}
