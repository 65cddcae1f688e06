// Modules: LoadLibrary and GetProcAddress resolve to the modules built into the platform (ddraw,
// gx, ...), each present only when the device's profile lists it, or to a library file of the
// device (a shared object of the host, as another program installs it). Our own declarations.
#pragma once

#include "platform/base/types.h"

#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_EXE_FORMAT 193L

typedef INT_PTR (*FARPROC)();

// A built-in module by its file name (any folder before it is ignored, case too); else the device
// file the path names, loaded as a library (a second load of one file shares it; each load is
// freed once). NULL with ERROR_MOD_NOT_FOUND when there is no such module or file, with
// ERROR_BAD_EXE_FORMAT when the file is no library.
HMODULE LoadLibraryW(LPCWSTR name);
inline HMODULE LoadLibrary(LPCWSTR name) { return LoadLibraryW(name); }
BOOL FreeLibrary(HMODULE module);
// An entry taken by its ordinal instead of a name: the number in place of the name's pointer.
#define MAKEINTRESOURCE(i) ((LPCWSTR)(ULONG_PTR)(WORD)(i))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

// NULL with ERROR_PROC_NOT_FOUND when the module exports no such name (or ordinal).
FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
inline FARPROC GetProcAddress(HMODULE module, LPCWSTR name) {
  return GetProcAddressW(module, name);
}
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// An entry point as the function type the caller knows it has (through void (*)(), which stands
// for any function).
template <typename Proc>
Proc ProcAs(FARPROC proc) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(proc));
}
