// The built-in modules. A family that provides a module adds its row to the table; the device's
// profile says which of them the device has.
#include "platform/kernel/modules.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/utf.h"
#include "platform/ddraw/ddraw.h"
#include "platform/display/gx.h"
#include "platform/display/local.h"
#include "platform/kernel/files.h"
#include "platform/radio/radio.h"
#include "platform/makers/samsung_proximity.h"
#include "platform/makers/htc_nav.h"
#include "platform/shell/shell.h"
#include "platform/window/input.h"

namespace {

struct Export {
  const char* name;  // null for an entry taken by ordinal only
  FARPROC proc;
  WORD ordinal = 0;
};

// The address of a row in the table doubles as the module's HMODULE, so rows must stay in place
// for the life of the process. Unused places in exports are zero-filled: null name, null proc,
// ordinal 0.
struct Module {
  const char* name;  // lower case
  Export exports[4];
  bool on_every_device = false;  // the system's own library: not listed by the profiles
};

// Through void (*)(), the type that stands for any function: callers cast back to the real type.
template <typename F>
FARPROC Proc(F* f) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

const Module kModules[] = {
    {"ddraw.dll", {{"DirectDrawCreate", Proc(&DirectDrawCreate)}}},
    {"gx.dll",
     {{"?GXOpenInput@@YAHXZ", Proc(&GXOpenInput)}, {"?GXCloseInput@@YAHXZ", Proc(&GXCloseInput)}}},
    {"ossvcs.dll",
     {{nullptr, Proc(&RadioGetDevices), RADIO_ORDINAL_GET_DEVICES},
      {nullptr, Proc(&RadioChangeState), RADIO_ORDINAL_CHANGE_STATE},
      {nullptr, Proc(&RadioFreeDevices), RADIO_ORDINAL_FREE_DEVICES},
      {nullptr, Proc(&RadioRefresh), RADIO_ORDINAL_REFRESH}}},
    {"samsungmobilesdk_2.dll",
     {{"SmiProximitySensorRegisterOnChangeHandler",
       Proc(&SmiProximitySensorRegisterOnChangeHandler)},
      {"SmiProximitySensorUnregisterOnChangeHandler",
       Proc(&SmiProximitySensorUnregisterOnChangeHandler)},
      {"SmiProximitySensorIsObjectNear", Proc(&SmiProximitySensorIsObjectNear)}}},
    {"aygshell.dll",
     {{"SndOpen", Proc(&SndOpen)},
      {"SndClose", Proc(&SndClose)},
      {"SndPlayAsync", Proc(&SndPlayAsync)},
      {"SndStop", Proc(&SndStop)}},
     true},
    {"htcapi.dll",
     {{"HTCNavOpen", Proc(&HTCNavOpen)},
      {"HTCNavSetMode", Proc(&HTCNavSetMode)},
      {"HTCNavClose", Proc(&HTCNavClose)}}},
    {"coredll.dll",
     {{"SetWindowsHookExW", Proc(&SetWindowsHookEx)},
      {"UnhookWindowsHookEx", Proc(&UnhookWindowsHookEx)},
      {"CallNextHookEx", Proc(&CallNextHookEx)}},
     true},
};

// "\Windows\DDraw.DLL" -> "ddraw.dll"
std::string FileNameOf(LPCWSTR path) {
  std::string name;
  for (LPCWSTR p = path; *p; ++p) {
    if (*p == u'\\' || *p == u'/') {
      name.clear();
      continue;
    }
    WCHAR c = *p;
    if (c >= u'A' && c <= u'Z') c = WCHAR(c - u'A' + u'a');
    // Anything beyond ASCII becomes '?', which no name in the table contains, so such a file can't
    // be taken for a built-in module.
    name += c < 0x80 ? char(c) : '?';
  }
  return name;
}

// Compares addresses without reading through the handle, so a handle from a library file, or a
// null one, just yields null.
const Module* Lookup(HMODULE module) {
  for (const Module& m : kModules)
    if (reinterpret_cast<HMODULE>(const_cast<Module*>(&m)) == module) return &m;
  return nullptr;
}

// A library file of the device, opened by the host's loader; one per file, counted by its loads.
struct LoadedLibrary {
  std::string host_path;
  void* handle = nullptr;
  int loads = 0;
};

// Guards the map and the load counts in it.
std::mutex g_libraries_lock;
std::map<std::string, std::unique_ptr<LoadedLibrary>> g_libraries;  // by host path

// The caller must hold g_libraries_lock and keep it while using the result, since FreeLibrary may
// destroy the entry.
LoadedLibrary* FindLoaded(HMODULE module) {
  for (auto& [path, library] : g_libraries)
    if (reinterpret_cast<HMODULE>(library.get()) == module) return library.get();
  return nullptr;
}

HMODULE LoadLibraryFile(LPCWSTR path) {
  const DWORD attributes = GetFileAttributesW(path);
  std::string host;
  // A missing entry, a folder and an unresolvable path all end as ERROR_MOD_NOT_FOUND, replacing
  // whatever error the file calls had set.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !device_fs::ToHostPath(path, &host, false)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_libraries_lock);
  // Creates an empty slot when the path is new, so a failed dlopen has to erase it again to keep
  // only opened libraries in the map.
  std::unique_ptr<LoadedLibrary>& library = g_libraries[host];
  if (!library) {
    void* handle = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      g_libraries.erase(host);
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    // The count starts at 0 because the increment below serves new and already open libraries
    // alike: the first load makes it 1, a second load of the same file makes it 2 and returns the
    // same handle.
    library = std::make_unique<LoadedLibrary>(LoadedLibrary{host, handle, 0});
  }
  ++library->loads;
  return reinterpret_cast<HMODULE>(library.get());
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR path) {
  const panel::Mapping* device = display::Panel();
  std::string name = path ? FileNameOf(path) : std::string();
  for (const Module& m : kModules) {
    // Only the file name counts here, so "\Windows\DDraw.DLL" and "ddraw.dll" pick the same row
    // whatever the folder. A module the profile lacks is passed over and may still be found as a
    // file; without a profile, only rows marked on_every_device match.
    if (name == m.name && (m.on_every_device || (device && device->HasModule(m.name))))
      return reinterpret_cast<HMODULE>(const_cast<Module*>(&m));
  }
  return path ? LoadLibraryFile(path) : (SetLastError(ERROR_MOD_NOT_FOUND), nullptr);
}

BOOL FreeLibrary(HMODULE module) {
  // Built-in modules aren't counted: freeing one succeeds and leaves it usable.
  if (Lookup(module)) return TRUE;
  std::lock_guard<std::mutex> hold(g_libraries_lock);
  LoadedLibrary* library = FindLoaded(module);
  if (!library) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // After two loads the first call here leaves 1 and the library open; the second reaches 0,
  // closes it and destroys the entry, after which its handle is no longer recognised.
  if (--library->loads == 0) {
    dlclose(library->handle);
    g_libraries.erase(library->host_path);
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (const Module* m = Lookup(module)) {
    for (const Export& e : m->exports)
      if (e.name && name && std::strcmp(e.name, name) == 0) return e.proc;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_libraries_lock);
  LoadedLibrary* library = FindLoaded(module);
  if (!library) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The lock is still held, so another thread's FreeLibrary can't close the library during the
  // search.
  void* symbol = name ? dlsym(library->handle, name) : nullptr;
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR name) {
  // A value that fits in 16 bits is an ordinal and not a pointer, so it must be sorted out before
  // anything reads it as text.
  if (!IS_INTRESOURCE(name)) return GetProcAddress(module, utf::ToUtf8(name).c_str());
  // Ordinals exist only in the built-in table; a library opened from a file is answered with
  // ERROR_INVALID_HANDLE.
  const Module* m = Lookup(module);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  WORD ordinal = WORD(reinterpret_cast<uintptr_t>(name));
  for (const Export& e : m->exports)
    if (e.proc && e.ordinal && e.ordinal == ordinal) return e.proc;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}
