/*
 * Reads the owner's name and number from the registry, joins them and renders the labelled line
 * into a picture placed against the view's bottom right corner. The position follows from the
 * rendered size, so it is set only after rendering succeeds.
 */
#include "graphics/owner_info.h"

#include "common/langfile.h"
#include "graphics/screen.h"
#include "platform/base/format.h"
#include "platform/gdi/gdi.h"
#include "platform/registry/registry.h"

namespace {

constexpr LPCWSTR kOwnerKey = u"ControlPanel\\Owner";

}  // namespace

void FormatOwnerText(LPCWSTR name, LPCWSTR telephone, LPWSTR out) {
  if (telephone[0]) {
    // UpdateOwnerInfo's buffers hold at most 49 and 29 characters, so this makes at most 81 and
    // fits with its null.
    _snwprintf(out, kOwnerTextChars, u"%s (%s)", name, telephone);
  } else {
    _snwprintf(out, kOwnerTextChars, u"%s", name);
  }
}

void UpdateOwnerInfo(Screen& screen, OwnerLine& line, bool show, int textHeight, bool shadow,
                     int shadowOffset) {
  if (!show) return;
  WCHAR name[kOwnerNameChars], telephone[kOwnerPhoneChars], owner[kOwnerTextChars];
  RegistryGetString(HKEY_CURRENT_USER, kOwnerKey, u"Name", name, kOwnerNameChars);
  RegistryGetString(HKEY_CURRENT_USER, kOwnerKey, u"Telephone", telephone, kOwnerPhoneChars);
  FormatOwnerText(name, telephone, owner);
  if (!owner[0]) {
    line.picture.Release(true);
    return;
  }
  // Room for the label, the space and the owner text.
  WCHAR text[sizeof(s_Owner) / sizeof(WCHAR) + 1 + kOwnerTextChars];
  _snwprintf(text, sizeof(text) / sizeof(WCHAR), u"%s %s", s_Owner, owner);
  if (!line.picture.RenderText(screen, textHeight, FW_NORMAL, OWNER_TEXT_COLOUR, text, 0, 0, 0, 0,
                               0, shadow, shadowOffset)) {
    return;
  }
  line.x = screen.viewWidth - line.picture.width;
  line.y = screen.viewHeight - line.picture.height;
}
