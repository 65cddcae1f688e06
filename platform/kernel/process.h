// Processes: starting device programs, their handles, the program's own module name and
// command line.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/threads.h"  // STILL_ACTIVE
#define CREATE_NEW_CONSOLE 0x10u

struct STARTUPINFO {
  DWORD cb;
};
typedef STARTUPINFO* LPSTARTUPINFO;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// Starts the device program `application` (a device path) with `command_line` (its arguments).
BOOL CreateProcess(LPCWSTR application, LPCWSTR command_line,
                   LPSECURITY_ATTRIBUTES process_attributes,
                   LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD flags,
                   LPVOID environment, LPCWSTR current_directory, LPSTARTUPINFO startup_info,
                   LPPROCESS_INFORMATION process_information);
BOOL TerminateProcess(HANDLE process, UINT exit_code);
// A handle of the running device program `process_id`, signalled when it ends (a wait on another
// program's process); close it with CloseHandle. Null with ERROR_INVALID_PARAMETER when no program
// of that id runs. The access asked for is not checked.
HANDLE OpenProcess(DWORD access, BOOL inherit_handle, DWORD process_id);
#define SYNCHRONIZE 0x00100000u
#define PROCESS_TERMINATE 0x0001u
#define PROCESS_QUERY_INFORMATION 0x0400u
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
DWORD GetProcessIdOfHandle(HANDLE process);

// NULL: this program's device path. Otherwise the module is taken as a process id (as the device
// allows), and the answer is that program's device path. Returns the characters copied (without
// the terminator), 0 on failure.
DWORD GetModuleFileName(HMODULE module, LPWSTR file_name, DWORD size);
LPWSTR GetCommandLine();      // the arguments, without the program name
int GetStartupShowCommand();  // the show command the program was started with

// With EWX_REBOOT the soft reset: every program ends (this one too, soon after the call returns)
// and the device boots again with its registry and files. Other flags: ERROR_NOT_SUPPORTED.
BOOL ExitWindowsEx(UINT flags, DWORD reserved);
#define EWX_REBOOT 2u
#define EWX_POWEROFF 8u

// Shell execution: programs by device path.
#define SEE_MASK_NOCLOSEPROCESS 0x40u
#define SEE_MASK_FLAG_NO_UI 0x400u
struct SHELLEXECUTEINFO {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  LPVOID lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;
};
typedef SHELLEXECUTEINFO* LPSHELLEXECUTEINFO;
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);
