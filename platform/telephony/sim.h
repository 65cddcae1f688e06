// The SIM card's phone book (SIM manager). Entries are numbered 1..total and some are empty.
// With card notifications the callback hears of stored and deleted entries, on a thread of the
// SIM manager's (not the caller's).
#pragma once

#include "platform/base/types.h"

typedef HANDLE HSIM;
typedef HSIM* LPHSIM;
typedef void (*SIMCALLBACK)(DWORD notify_code, const void* data, DWORD data_size, DWORD param);

#define SIM_INIT_NONE 0x00000000u
#define SIM_INIT_SIMCARD_NOTIFICATIONS 0x00000001u

#define SIM_PBSTORAGE_SIM 0x00000010u

#define SIM_NOTIFY_PBE_STORED 260u
#define SIM_NOTIFY_PBE_DELETED 261u

#define SIM_E_NOSIM ((HRESULT)0x88000001L)
#define SIM_E_NOTFOUND ((HRESULT)0x88000002L)
#define SIM_E_INVALIDINDEX ((HRESULT)0x88000003L)
#define SIM_E_INVALIDPARAMETER ((HRESULT)0x88000004L)

#define MAX_LENGTH_ADDRESS 256
#define MAX_LENGTH_PHONEBOOKENTRYTEXT 256

#define SIM_PARAM_PBE_ADDRESS 0x00000001u
#define SIM_PARAM_PBE_TEXT 0x00000008u

struct SIMPHONEBOOKENTRY {
  DWORD cbSize;
  DWORD dwParams;  // SIM_PARAM_PBE_* that are filled
  WCHAR lpszAddress[MAX_LENGTH_ADDRESS];
  DWORD dwAddressType;
  DWORD dwNumPlan;
  WCHAR lpszText[MAX_LENGTH_PHONEBOOKENTRYTEXT];
};
typedef SIMPHONEBOOKENTRY* LPSIMPHONEBOOKENTRY;

// What a phone-book notification's data holds.
struct SIMPBECHANGE {
  DWORD dwEntry;
  DWORD dwStorage;
};

HRESULT SimInitialize(DWORD flags, SIMCALLBACK callback, DWORD param, LPHSIM sim);
HRESULT SimDeinitialize(HSIM sim);
HRESULT SimGetPhonebookStatus(HSIM sim, DWORD location, LPDWORD used, LPDWORD total);
HRESULT SimReadPhonebookEntry(HSIM sim, DWORD location, DWORD index, LPSIMPHONEBOOKENTRY entry);
