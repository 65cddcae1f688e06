#include "service/registry_values.h"

#include "common/settings_store_values.h"

namespace {

// An open key for one call, closed at the end of the scope.
class ScopedKey {
 public:
  ScopedKey(HKEY root, const WCHAR* path, bool create) {
    LONG result =
        create ? RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr)
               : RegOpenKeyEx(root, path, 0, KEY_READ, &key_);
    if (result != ERROR_SUCCESS) key_ = nullptr;
  }
  ~ScopedKey() {
    if (key_) RegCloseKey(key_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool QueryText(HKEY key, const WCHAR* name, WCHAR* text, DWORD chars) {
  if (chars == 0) return false;
  DWORD type = 0;
  DWORD bytes = (chars - 1) * sizeof(WCHAR);
  text[0] = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &bytes) !=
      ERROR_SUCCESS) {
    text[0] = 0;
    return false;
  }
  if (type != REG_SZ) {
    text[0] = 0;
    return false;
  }
  text[bytes / sizeof(WCHAR)] = 0;
  return true;
}

LONG SetText(HKEY key, const WCHAR* name, const WCHAR* text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       DWORD(wcslen(text) * sizeof(WCHAR)));
}

bool ReadDwordValue(HKEY root, const WCHAR* key, const WCHAR* name, DWORD* value) {
  ScopedKey k(root, key, false);
  if (!k.get()) return false;
  DWORD type = 0;
  DWORD data = 0;
  DWORD bytes = sizeof(data);
  if (RegQueryValueEx(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &bytes) !=
      ERROR_SUCCESS)
    return false;
  if (type != REG_DWORD || bytes != sizeof(data)) return false;
  *value = data;
  return true;
}

bool WriteDwordValue(HKEY root, const WCHAR* key, const WCHAR* name, DWORD value) {
  ScopedKey k(root, key, true);
  if (!k.get()) return false;
  return RegSetValueEx(k.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value)) == ERROR_SUCCESS;
}

bool ReadTextValue(HKEY root, const WCHAR* key, const WCHAR* name, WCHAR* text, DWORD chars) {
  if (chars > 0) text[0] = 0;
  ScopedKey k(root, key, false);
  return k.get() && QueryText(k.get(), name, text, chars);
}

bool WriteTextValue(HKEY root, const WCHAR* key, const WCHAR* name, const WCHAR* text) {
  ScopedKey k(root, key, true);
  return k.get() && SetText(k.get(), name, text) == ERROR_SUCCESS;
}

bool ReadTimeValue(HKEY root, const WCHAR* key, const WCHAR* name, uint64_t* value) {
  ScopedKey k(root, key, false);
  if (!k.get()) return false;
  BYTE data[8] = {};
  DWORD type = 0;
  DWORD bytes = sizeof(data);
  if (RegQueryValueEx(k.get(), name, nullptr, &type, data, &bytes) != ERROR_SUCCESS) return false;
  if (type != REG_BINARY || bytes != sizeof(data)) return false;
  *value = 0;
  for (int i = 7; i >= 0; --i) *value = *value << 8 | data[i];
  return true;
}

bool WriteTimeValue(HKEY root, const WCHAR* key, const WCHAR* name, uint64_t value) {
  ScopedKey k(root, key, true);
  if (!k.get()) return false;
  BYTE data[8];
  for (int i = 0; i < 8; ++i) data[i] = BYTE(value >> (8 * i));
  return RegSetValueEx(k.get(), name, 0, REG_BINARY, data, sizeof(data)) == ERROR_SUCCESS;
}

bool ValueExists(HKEY root, const WCHAR* key, const WCHAR* name) {
  ScopedKey k(root, key, false);
  if (!k.get()) return false;
  DWORD bytes = 0;
  return RegQueryValueEx(k.get(), name, nullptr, nullptr, nullptr, &bytes) == ERROR_SUCCESS;
}

bool KeyExists(HKEY root, const WCHAR* key) {
  ScopedKey k(root, key, false);
  return k.get() != nullptr;
}

DWORD ReadSettingSwitch(const WCHAR* name, DWORD missing) {
  ScopedKey k(HKEY_CURRENT_USER, SettingsKeyPath, false);
  if (!k.get()) return missing;
  BYTE data[4] = {};
  DWORD type = 0;
  DWORD bytes = sizeof(data);
  if (RegQueryValueEx(k.get(), name, nullptr, &type, data, &bytes) != ERROR_SUCCESS) return missing;
  if (type == REG_BINARY && bytes == 1) return data[0];
  if (type == REG_DWORD && bytes == 4)
    return DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
  return missing;
}
