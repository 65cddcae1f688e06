/*
 * Ties each notification class to its fixed id and reads or seeds the option bits stored in the
 * registry under that id. Nothing is cached, so a changed value counts from the next call to
 * Options.
 */
#include "phone/phoned/notification_classes.h"

#include <cstring>

#include "phone/phoned/registry.h"
#include "phone/phoned/registry_store.h"
#include "platform/registry/registry.h"

namespace noteclass {
namespace {

constexpr const char16_t* kRoot = u"ControlPanel\\Notifications\\";
// 0x1 | 0x4 | 0x8 = 0xD; kRepeat stays off.
constexpr uint32_t kDefaultOptions = kSound | kVibrate | kBubble;

struct Entry {
  Class c;
  const char16_t* id;
};
constexpr Entry kClasses[] = {
    {Class::Sms, u"{A877D65B-239C-47a7-9304-0D347F580408}"},
    {Class::Mms, u"{C3465585-39EF-4c9b-B2A3-5558BF27BFB0}"},
    {Class::Email, u"{A877D65A-239C-47a7-9304-0D347F580408}"},
    {Class::MissedCall, u"{A877D660-239C-47a7-9304-0D347F580408}"},
    {Class::Reminder, u"{15F11F90-8A5F-454c-89FC-BA9B7AAB0CAD}"},
};

bool Read(Class c, uint32_t* options) {
  uint64_t key = 0;
  bool created = false;
  regstore::Value value;
  // OpenKey and QueryValue return nonzero on failure, so the chain stops at the first step that
  // fails and QueryValue sees only an opened key.
  if (regstore::OpenKey(regstore::kCurrentUser, kRoot + Id(c), false, &key, &created) ||
      regstore::QueryValue(key, u"Options", &value) || value.type != REG_DWORD)
    return false;
  std::memcpy(options, value.data.data(), 4);
  return true;
}

}  // namespace

std::u16string Id(Class c) {
  for (const Entry& e : kClasses)
    if (e.c == c) return e.id;
  return {};
}

uint32_t Options(Class c) {
  uint32_t options = 0;
  return Read(c, &options) ? options : 0;
}

void WriteDefaults() {
  for (const Entry& e : kClasses) {
    uint32_t options = 0;
    // Read tells whether a value exists, not whether it is nonzero, so a stored 0 (everything
    // turned off) is kept.
    if (!Read(e.c, &options))
      registry::SetDword(regstore::kCurrentUser, kRoot + std::u16string(e.id), u"Options",
                         kDefaultOptions);
  }
}

}  // namespace noteclass
