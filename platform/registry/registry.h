// The registry and the state and notification broker. The registry itself lives in phoned
// (registry.db in the device folder) and is shared by every program of the device at once; an
// HKEY opened here is this process's own. Names of keys and values compare without case.
#pragma once

#include "platform/base/types.h"

typedef DWORD REGSAM;

#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)

// Access rights are accepted and not enforced: every program may read and write every key.
#define KEY_READ 0x20019u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u

// Limits of the device's registry: longer names and larger values are refused with
// ERROR_INVALID_PARAMETER, as are unknown types and a REG_DWORD that is not 4 bytes.
constexpr DWORD kRegMaxNameChars = 255;  // a key path component or a value name
constexpr DWORD kRegMaxValueBytes = 1u << 20;

// Results are Win32 error codes. A key path is components separated by '\'; an empty path names
// the key itself, an empty component (a leading, doubled or trailing '\') is
// ERROR_INVALID_PARAMETER. Without a device every call gives ERROR_NOT_SUPPORTED.
LONG RegCreateKeyEx(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options,
                    REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                    LPDWORD disposition);
// ERROR_FILE_NOT_FOUND for a missing key.
LONG RegOpenKeyEx(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM access, PHKEY result);
LONG RegCloseKey(HKEY key);
// Every write is committed when it returns; flushing only checks the handle.
LONG RegFlushKey(HKEY key);

// Sizes are exact. A missing value is ERROR_FILE_NOT_FOUND with nothing written. A null `data` asks
// for the type and size only. A buffer smaller than the value fails with ERROR_MORE_DATA, sets
// *data_bytes to the size needed and leaves the buffer as it was. A REG_SZ is returned as stored:
// with or without its terminating zero, possibly 0 (or an odd number of) bytes.
LONG RegQueryValueEx(HKEY key, LPCWSTR value_name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD data_bytes);
LONG RegSetValueEx(HKEY key, LPCWSTR value_name, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD data_bytes);
LONG RegDeleteValue(HKEY key, LPCWSTR value_name);
// Deletes the key with all its subkeys and values.
LONG RegDeleteKey(HKEY key, LPCWSTR sub_key);

// By index from 0, in the order the subkeys and values were first created, until
// ERROR_NO_MORE_ITEMS. *name_chars: the buffer's size in characters on entry, the name's length
// without its terminating zero on return; a name that does not fit gives ERROR_MORE_DATA.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars, LPDWORD reserved,
                  LPWSTR key_class, LPDWORD class_chars, LPFILETIME last_write);
LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD data_bytes);

// ---- The shell's helpers: HRESULTs; `sub_key` under `key` is opened for the one call.

// Only a REG_DWORD is read; another type is E_INVALIDARG and a missing value
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), with *value left alone.
HRESULT RegistryGetDWORD(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, DWORD* value);
// A REG_SZ or REG_EXPAND_SZ, cut at its first zero and always terminated. A text that does not fit
// in `chars` characters with its zero is HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER). On every
// failure the buffer holds the empty text.
HRESULT RegistryGetString(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, LPWSTR text, UINT chars);
// Writes a REG_SZ with its terminating zero; creates the key when it is missing.
HRESULT RegistrySetString(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, LPCWSTR text);

// ---- The state and notification broker.
//
// A notification watches one value of an existing key (the value itself may be missing) and fires
// each time a write by any program, or by the device itself, changes it: rewriting the same data
// fires nothing. It lasts until it is closed or the registering program ends.

enum REG_COMPARISONTYPE : DWORD {
  REG_CT_ANYCHANGE = 0,  // the value (its masked bits) changed
  // The value changed and its masked bits now compare so with TargetValue.dw; these match only
  // REG_DWORD values.
  REG_CT_EQUAL = 1,
  REG_CT_NOT_EQUAL = 2,
  REG_CT_GREATER = 3,
  REG_CT_GREATER_OR_EQUAL = 4,
  REG_CT_LESS = 5,
  REG_CT_LESS_OR_EQUAL = 6,
};

// dwMask applies to REG_DWORD values (a missing value counts as 0 under a mask); 0 means all bits.
// Without a condition every change fires.
struct NOTIFICATIONCONDITION {
  REG_COMPARISONTYPE ctComparisonType;
  DWORD dwMask;
  union {
    LPCWSTR psz;
    DWORD dw;
  } TargetValue;
};

// Posts `message` to `window` (of any program) with wParam = the new value when it is a REG_DWORD,
// else 0 (the receiver reads the value itself), and lParam = user_data.
HRESULT RegistryNotifyWindow(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, HWND window,
                             UINT message, DWORD user_data, NOTIFICATIONCONDITION* condition,
                             HREGNOTIFY* notify);

// Called on a thread of the registering program that runs only these callbacks, with the new
// value's bytes (null and 0 when the value was deleted).
typedef void (*REGISTRYNOTIFYCALLBACK)(HREGNOTIFY notify, DWORD user_data, const BYTE* data,
                                       const UINT data_bytes);
HRESULT RegistryNotifyCallback(HKEY key, LPCWSTR sub_key, LPCWSTR value_name,
                               REGISTRYNOTIFYCALLBACK callback, DWORD user_data,
                               NOTIFICATIONCONDITION* condition, HREGNOTIFY* notify);

// Coalesces bursts: a change is delivered once the value has not changed for `idle_ms`, and at
// the latest `max_ms` after the first change of the burst, with the value as it is then.
HRESULT RegistryBatchNotification(HREGNOTIFY notify, DWORD idle_ms, DWORD max_ms);
// No callback of the notification runs after this returns (unless it is called from one).
HRESULT RegistryCloseNotification(HREGNOTIFY notify);
