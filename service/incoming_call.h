// The phone program's windows as the service finds and hides them while its own call screen is
// up (the incoming-call dialog, its soft-key bar, the skinned dialog, the call window), and the
// caller's name from the contacts or the SIM phone book.
#pragma once

#include "platform/platform.h"

constexpr DWORD PhoneTitleChars = 260;
constexpr int SimCacheEntries = 255;
constexpr int SimTextChars = 30;  // 29 characters and the end

struct SimCacheEntry {
  WCHAR Number[SimTextChars];
  WCHAR Name[SimTextChars];
};

struct IncomingCallState {
  HWND IncomingCallWindow = nullptr;  // the incoming-call dialog
  HWND PhoneCallWindow = nullptr;     // the phone program's window with the caller-id child
  HWND IncomingMenuWindow = nullptr;  // the dialog's soft-key bar ("menu_worker")
  HWND SkinWindow = nullptr;          // the skinned dialog, subclassed
  LONG_PTR SkinPreviousProc = 0;
  bool SkinSearchGivenUp = false;          // a ringing call's search ended without the soft-key bar
  WCHAR PhoneTitle[PhoneTitleChars] = {};  // the leading part of the phone notification's name
  HSIM Sim = nullptr;
  // The search while a call rings (a timer every 100 or 200 ms, for at most 9 s).
  DWORD SearchStart = 0;
  bool SearchSaidSkin = false;
  bool SearchSaidFinding = false;
};
extern IncomingCallState IncomingCall;

void ReadPhoneTitle();
int FindPhoneWindow();
void ReadDefaultIncomingText();
HWND FindIncomingByText();
HWND FindIncomingDialog();
void FindIncomingMenuWorker(HWND dialog);
void FindIncomingSkin();
void SubclassIncomingSkin(HWND window);
LRESULT IncomingWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// At start with CallerID on: the dialog by its remembered or known title, and the skinned one.
void FindIncomingCallWindow();
// A call rings: the dialog and its soft-key bar are found and put out of sight (timer 1061).
void HideIncomingCallWindows();
void IncomingSearchStep();
// At exit: the skinned dialog gets its procedure back.
void RestoreIncomingCallWindow();

void LoadSimPhonebook();
void SimPhonebookCallback(DWORD notify_code, const void* data, DWORD data_size, DWORD param);
void CloseSim();
// The cached SIM entries (a copy: the SIM's thread may reload them meanwhile).
int SimCacheSnapshot(SimCacheEntry* out, int capacity);
bool LookupSimName(const WCHAR* number);
bool NumberSuffixMatch(const WCHAR* a, const WCHAR* b);
void LookupCallerName(HWND window, const WCHAR* number);
