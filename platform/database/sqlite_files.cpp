#include "platform/database/sqlite_files.h"

#include <sqlite3.h>

#include <string>

#include "platform/base/utf.h"
#include "platform/kernel/files.h"

namespace {

sqlite3_vfs g_deviceFiles;
sqlite3_vfs* g_hostFiles = nullptr;

// SQLite asks for the full name of every database before it opens it, and names its journals
// after that: the device path becomes the host path there, and everything else follows.
int DeviceFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  if (name[0] == '/') return g_hostFiles->xFullPathname(g_hostFiles, name, size, out);
  std::string host;
  if (!device_fs::ToHostPath(utf::ToUtf16(name).c_str(), &host, true)) return SQLITE_CANTOPEN;
  return g_hostFiles->xFullPathname(g_hostFiles, host.c_str(), size, out);
}

}  // namespace

bool UseDeviceFilesInSqlite() {
  static const bool registered = [] {
    g_hostFiles = sqlite3_vfs_find(nullptr);
    if (!g_hostFiles) return false;
    g_deviceFiles = *g_hostFiles;
    g_deviceFiles.zName = "device";
    g_deviceFiles.xFullPathname = DeviceFullPathname;
    return sqlite3_vfs_register(&g_deviceFiles, 1) == SQLITE_OK;
  }();
  return registered;
}
