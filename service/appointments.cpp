#include "service/appointments.h"

#include <atomic>

#include "service/globals.h"
#include "common/log.h"

namespace {

std::atomic<bool> StopRequested{false};

DWORD AppointmentThreadBody(LPVOID) {
  while (WaitForSingleObject(AppointmentEvent, INFINITE) == WAIT_OBJECT_0) {
    if (StopRequested) break;
  }
  return 0;
}

}  // namespace

void PoomLogon() {}
void PoomLogoff() {}

void StartAppointmentThread() {
  StopRequested = false;
  AppointmentEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  AppointmentThread = CreateThread(nullptr, 0, AppointmentThreadBody, nullptr, 0, nullptr);
}

void StopAppointmentThread() {
  RequestAppointmentStop();
  if (AppointmentEvent) SetEvent(AppointmentEvent);
  if (AppointmentThread && WaitForSingleObject(AppointmentThread, 500) != WAIT_OBJECT_0)
    TerminateThread(AppointmentThread, 0);
  if (AppointmentThread) CloseHandle(AppointmentThread);
  if (AppointmentEvent) CloseHandle(AppointmentEvent);
  AppointmentThread = AppointmentEvent = nullptr;
}

bool AppointmentReadInProgress() { return false; }
void RequestAppointmentStop() { StopRequested = true; }
void PulseAppointmentThread() {
  if (AppointmentEvent) PulseEvent(AppointmentEvent);
}
void SubscribeFolder(DWORD) {}
void RewriteTaskCache() {}
