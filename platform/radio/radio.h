// The radio library "ossvcs.dll" (a built-in module of the profiles that have it): the device's
// wireless radios, listed and switched. Programs take its entries by ordinal from GetProcAddress.
// Our own declarations.
#pragma once

#include "platform/base/types.h"

enum RADIODEVTYPE {
  RADIODEVICES_MANAGED = 1,  // Wi-Fi
  RADIODEVICES_PHONE = 2,
  RADIODEVICES_BLUETOOTH = 3,
};

// One radio of the list; the list is the library's, freed with its free entry.
struct RDD {
  LPWSTR pszDeviceName;
  LPWSTR pszDisplayName;
  DWORD dwState;  // 0 off, 1 on
  DWORD dwDesired;
  RADIODEVTYPE DeviceType;
  RDD* pNext;
};

// The ordinals of the library's entries.
constexpr WORD RADIO_ORDINAL_GET_DEVICES = 276;
constexpr WORD RADIO_ORDINAL_CHANGE_STATE = 273;
constexpr WORD RADIO_ORDINAL_FREE_DEVICES = 280;
constexpr WORD RADIO_ORDINAL_REFRESH = 218;  // present; nothing the programs need

typedef HRESULT (*RadioGetDevicesProc)(RDD** devices, DWORD flags);
typedef HRESULT (*RadioChangeStateProc)(RDD* device, DWORD state, DWORD save);
typedef HRESULT (*RadioFreeDevicesProc)(RDD* devices);
typedef HRESULT (*RadioRefreshProc)();

// The entries themselves, as the module table lists them.
HRESULT RadioGetDevices(RDD** devices, DWORD flags);
HRESULT RadioChangeState(RDD* device, DWORD state, DWORD save);
HRESULT RadioFreeDevices(RDD* devices);
HRESULT RadioRefresh();
