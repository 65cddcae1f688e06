// The HTC devices' G-sensor (a registry value the sensor service keeps, watched while its service
// runs) and navigation wheel (HTCAPI.dll), each used only where the device has it.
#pragma once

#include "platform/base/types.h"

struct HtcState {
  bool GSensorPresent = false;
  bool WheelPresent = false;
  bool GSensorStarted = false;
  bool WheelOpened = false;
  HREGNOTIFY GSensorNotify = nullptr;
  HMODULE Api = nullptr;
};

extern HtcState Htc;

void DetectHtcDevices();
// Starts the G-sensor's notifications and opens the wheel where present, logging each result.
void OpenHtcDevices();
void CloseHtcDevices();
