/*
 * Carries out the registry calls by requests to phoned, which holds the keys and values; nothing
 * is cached here. An opened key is a kernel object around phoned's id for it, and KeyId turns an
 * HKEY into that id before a request is sent. The Reg functions return Win32 error codes. The
 * Registry helpers at the end build on them: they open a key, read or write one value, close the
 * key again and return an HRESULT.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/imaging/com.h"
#include "platform/kernel/objects.h"
#include "platform/registry/keys.h"

namespace regclient {
namespace {

// These have to agree with phoned, and neither may be 0, which KeyId returns for an invalid
// handle.
constexpr uint64_t kCurrentUserId = 1;  // phoned's fixed ids of the hives
constexpr uint64_t kLocalMachineId = 2;

struct KeyObject : kernel::Object {
  explicit KeyObject(uint64_t key) : kernel::Object(kernel::Kind::Other), id(key) {}
  const uint64_t id;
};

// The cast gives null for a handle of another kind, such as a message queue or a registry
// notification, so it counts as invalid.
std::shared_ptr<KeyObject> LookupKey(HKEY key) {
  return std::dynamic_pointer_cast<KeyObject>(kernel::Lookup(reinterpret_cast<HANDLE>(key)));
}

}  // namespace

uint64_t KeyId(HKEY key) {
  // The two hives are constants, not entries of the handle table, so they are compared before any
  // lookup.
  if (key == HKEY_CURRENT_USER) return kCurrentUserId;
  if (key == HKEY_LOCAL_MACHINE) return kLocalMachineId;
  auto object = LookupKey(key);
  return object ? object->id : 0;
}

// The test is needed because building a string from a null pointer is undefined.
std::u16string Text(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// A request about one name under an open key that answers with its error only.
template <class R>
LONG AskAboutName(HKEY key, LPCWSTR name) {
  uint64_t id = KeyId(key);
  if (!id) return ERROR_INVALID_HANDLE;
  return LONG(Ask<R>({id, Text(name)}).error);
}

}  // namespace regclient

using regclient::Ask;
using regclient::AskAboutName;
using regclient::KeyId;
using regclient::Text;

namespace {

// Opening and creating differ only in the create flag sent to phoned. *result and *disposition are
// written on success alone.
LONG OpenKey(HKEY key, LPCWSTR sub_key, bool create, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  uint64_t parent = KeyId(key);
  if (!parent) return ERROR_INVALID_HANDLE;
  auto opened = Ask<ipc::RegOpen>({parent, Text(sub_key), create});
  if (opened.error) return LONG(opened.error);
  *result =
      reinterpret_cast<HKEY>(kernel::Insert(std::make_shared<regclient::KeyObject>(opened.key)));
  if (disposition) *disposition = opened.disposition;
  return ERROR_SUCCESS;
}

// The value's type and bytes, from phoned.
LONG Query(HKEY key, LPCWSTR value_name, DWORD* type, std::vector<uint8_t>* data) {
  uint64_t id = KeyId(key);
  if (!id) return ERROR_INVALID_HANDLE;
  auto queried = Ask<ipc::RegQueryValue>({id, Text(value_name)});
  if (queried.error) return LONG(queried.error);
  *type = queried.value.type;
  *data = std::move(queried.value.data);
  return ERROR_SUCCESS;
}

// Hands over a value as RegQueryValueEx does: nothing but the size when the buffer is too small.
LONG CopyValue(const std::vector<uint8_t>& bytes, LPBYTE data, LPDWORD data_bytes) {
  DWORD size = DWORD(bytes.size());
  // For a 10-byte value: with data null, *data_bytes becomes 10 and the call succeeds; with room
  // for 4, it becomes 10 with ERROR_MORE_DATA and nothing is copied; with room for 16, 10 bytes
  // are copied and it becomes 10. The callers must already have refused data without data_bytes,
  // which is dereferenced here.
  if (data && *data_bytes < size) {
    *data_bytes = size;
    return ERROR_MORE_DATA;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given.
  if (data && size) std::memcpy(data, bytes.data(), size);
  if (data_bytes) *data_bytes = size;
  return ERROR_SUCCESS;
}

// A value of `sub_key` under `key`, opened for the one read.
LONG ReadValue(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, DWORD* type,
               std::vector<uint8_t>* data) {
  HKEY opened = nullptr;
  if (LONG error = OpenKey(key, sub_key, false, &opened, nullptr)) return error;
  LONG error = Query(opened, value_name, type, data);
  // Reached whether or not the query worked, so the temporary handle does not leak; the query's
  // error is kept for the return.
  RegCloseKey(opened);
  return error;
}

}  // namespace

LONG RegCreateKeyEx(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                    PHKEY result, LPDWORD disposition) {
  return OpenKey(key, sub_key, true, result, disposition);
}

LONG RegOpenKeyEx(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result) {
  return OpenKey(key, sub_key, false, result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  // The hives have no handle to close, so this succeeds and they stay usable.
  if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  if (!regclient::LookupKey(key)) return ERROR_INVALID_HANDLE;
  kernel::Close(reinterpret_cast<HANDLE>(key));
  return ERROR_SUCCESS;
}

// RegSetValueEx sends its value to phoned at once, so nothing is buffered here and only the handle
// is checked.
LONG RegFlushKey(HKEY key) { return KeyId(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

LONG RegQueryValueEx(HKEY key, LPCWSTR value_name, LPDWORD, LPDWORD type, LPBYTE data,
                     LPDWORD data_bytes) {
  if (data && !data_bytes) return ERROR_INVALID_PARAMETER;
  DWORD stored_type = 0;
  std::vector<uint8_t> bytes;
  if (LONG error = Query(key, value_name, &stored_type, &bytes)) return error;
  // Set before the copy, so the caller learns the type even when the result is ERROR_MORE_DATA.
  if (type) *type = stored_type;
  return CopyValue(bytes, data, data_bytes);
}

LONG RegSetValueEx(HKEY key, LPCWSTR value_name, DWORD, DWORD type, const BYTE* data,
                   DWORD data_bytes) {
  // Checked before the bytes are read: the size is the caller's word for how many there are.
  if (data_bytes > kRegMaxValueBytes || (!data && data_bytes)) return ERROR_INVALID_PARAMETER;
  uint64_t id = KeyId(key);
  if (!id) return ERROR_INVALID_HANDLE;
  // data can be null here only with data_bytes 0, which makes an empty range and so an empty
  // value.
  ipc::Value value{type, std::vector<uint8_t>(data, data + data_bytes)};
  return LONG(Ask<ipc::RegSetValue>({id, Text(value_name), std::move(value)}).error);
}

LONG RegDeleteValue(HKEY key, LPCWSTR value_name) {
  return AskAboutName<ipc::RegDeleteValue>(key, value_name);
}

LONG RegDeleteKey(HKEY key, LPCWSTR sub_key) {
  return AskAboutName<ipc::RegDeleteKey>(key, sub_key);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars, LPDWORD, LPWSTR key_class,
                  LPDWORD class_chars, LPFILETIME last_write) {
  if (!name || !name_chars) return ERROR_INVALID_PARAMETER;
  uint64_t id = KeyId(key);
  if (!id) return ERROR_INVALID_HANDLE;
  auto found = Ask<ipc::RegEnumKey>({id, index});
  if (found.error) return LONG(found.error);
  const std::u16string& text = found.name;
  // *name_chars counts the terminating zero on entry but not on return: a name of 3 characters
  // needs 4, and 3 is returned. When the room is too small, *name_chars is left as it was.
  if (*name_chars <= text.size()) return ERROR_MORE_DATA;
  std::memcpy(name, text.c_str(), (text.size() + 1) * 2);
  *name_chars = DWORD(text.size());
  // An empty class is reported, and the zero is written only if there is room for it.
  if (key_class && class_chars && *class_chars) key_class[0] = 0;
  if (class_chars) *class_chars = 0;
  if (last_write) *last_write = FILETIME{0, 0};  // the device keeps no write times
  return ERROR_SUCCESS;
}

LONG RegEnumValue(HKEY key, DWORD index, LPWSTR name, LPDWORD name_chars, LPDWORD, LPDWORD type,
                  LPBYTE data, LPDWORD data_bytes) {
  if (!name || !name_chars || (data && !data_bytes)) return ERROR_INVALID_PARAMETER;
  uint64_t id = KeyId(key);
  if (!id) return ERROR_INVALID_HANDLE;
  auto found = Ask<ipc::RegEnumValue>({id, index});
  if (found.error) return LONG(found.error);
  const std::u16string& text = found.name;
  DWORD stored_type = found.value.type;
  const std::vector<uint8_t>& bytes = found.value.data;
  if (*name_chars <= text.size()) return ERROR_MORE_DATA;
  // Both buffers are checked before anything is copied, so a failed call leaves the name alone and
  // can be repeated with the same index. CopyValue only stores the needed size and returns
  // ERROR_MORE_DATA here.
  if (data && *data_bytes < bytes.size()) return CopyValue(bytes, data, data_bytes);
  std::memcpy(name, text.c_str(), (text.size() + 1) * 2);
  *name_chars = DWORD(text.size());
  if (type) *type = stored_type;
  return CopyValue(bytes, data, data_bytes);
}

HRESULT RegistryGetDWORD(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, DWORD* value) {
  if (!value) return E_INVALIDARG;
  DWORD type = 0;
  std::vector<uint8_t> bytes;
  if (LONG error = ReadValue(key, sub_key, value_name, &type, &bytes))
    return HRESULT_FROM_WIN32(DWORD(error));
  // The length is checked as well as the type, since a stored REG_DWORD may have another size and
  // four bytes are copied below. On failure *value is unchanged.
  if (type != REG_DWORD || bytes.size() != 4) return E_INVALIDARG;
  std::memcpy(value, bytes.data(), 4);
  return S_OK;
}

HRESULT RegistryGetString(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, LPWSTR text, UINT chars) {
  if (!text || chars == 0) return E_INVALIDARG;
  // From here on, a failure leaves the caller with an empty string.
  text[0] = 0;
  DWORD type = 0;
  std::vector<uint8_t> bytes;
  if (LONG error = ReadValue(key, sub_key, value_name, &type, &bytes))
    return HRESULT_FROM_WIN32(DWORD(error));
  if (type != REG_SZ && type != REG_EXPAND_SZ) return E_INVALIDARG;
  std::u16string stored(bytes.size() / 2, u'\0');  // an odd last byte is no character
  if (!stored.empty()) std::memcpy(stored.data(), bytes.data(), stored.size() * 2);
  // Cuts at the first zero, because stored text may or may not include its terminator. "ab" stored
  // with two zeros has size 4 and is cut to 2; without a zero, find gives npos and min keeps the
  // full size.
  stored.resize(std::min(stored.size(), stored.find(u'\0')));
  // chars includes the terminator: 5 characters need chars to be at least 6. Text that does not
  // fit is refused, not shortened.
  if (stored.size() >= chars) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
  std::memcpy(text, stored.c_str(), (stored.size() + 1) * 2);
  return S_OK;
}

HRESULT RegistrySetString(HKEY key, LPCWSTR sub_key, LPCWSTR value_name, LPCWSTR text) {
  if (!text) return E_INVALIDARG;
  HKEY opened = nullptr;
  // Opened with create set, so a missing key is made on the way.
  if (LONG error = OpenKey(key, sub_key, true, &opened, nullptr))
    return HRESULT_FROM_WIN32(DWORD(error));
  std::u16string s(text);
  // The size is in bytes and includes the terminator: "abc" is stored as 8 bytes. RegSetValueEx
  // applies the limit on the value's size.
  LONG error = RegSetValueEx(opened, value_name, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(s.c_str()), DWORD((s.size() + 1) * 2));
  RegCloseKey(opened);
  return HRESULT_FROM_WIN32(DWORD(error));
}
