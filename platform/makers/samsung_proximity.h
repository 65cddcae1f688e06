// The Samsung proximity sensor's library "SamsungMobilesdk_2.dll" (a built-in module of the
// profiles that have it): the sensor read on request, or heard of through a change handler that
// runs on the library's own thread. Programs take the entries by name from GetProcAddress. Our own
// declarations.
#pragma once

#include "platform/base/types.h"

typedef int SMI_RESULT;
constexpr SMI_RESULT SMI_SUCCESS = 0;
constexpr SMI_RESULT SMI_ERROR_INVALID_PARAMETER = 1;
constexpr SMI_RESULT SMI_ERROR_DEVICE_NOT_FOUND = 2;

// `near` is TRUE while something is near the sensor.
typedef void (*SmiProximitySensorOnChangeHandler)(BOOL near);

typedef SMI_RESULT (*SmiProximityRegisterProc)(SmiProximitySensorOnChangeHandler handler);
typedef SMI_RESULT (*SmiProximityUnregisterProc)();
typedef SMI_RESULT (*SmiProximityIsNearProc)(BOOL* near);

// One handler a program; registering again replaces it.
SMI_RESULT SmiProximitySensorRegisterOnChangeHandler(SmiProximitySensorOnChangeHandler handler);
SMI_RESULT SmiProximitySensorUnregisterOnChangeHandler();
SMI_RESULT SmiProximitySensorIsObjectNear(BOOL* near);
