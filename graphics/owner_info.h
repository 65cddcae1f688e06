// The lock screen's owner line: the phone owner's name and number from the device's owner
// information, drawn at the bottom right of the screen.
#pragma once

#include "graphics/surface.h"
#include "platform/base/types.h"

constexpr int kOwnerNameChars = 50;
constexpr int kOwnerPhoneChars = 30;
constexpr int kOwnerTextChars = 90;
constexpr COLORREF OWNER_TEXT_COLOUR = 0xC8C8C8;

struct OwnerLine {
  Surface picture;  // empty when there is nothing to show
  int x = 0;        // the picture's top left in the view
  int y = 0;
};

// "name (telephone)", or the name alone without a telephone number, into kOwnerTextChars.
void FormatOwnerText(LPCWSTR name, LPCWSTR telephone, LPWSTR out);

// With `show` (the ShowOwnerInfo setting) the owner text after the "s_Owner=" label is rendered
// at `textHeight`, weight 400, light grey, with the given hard shadow; an empty text releases the
// picture. Without `show` nothing changes.
void UpdateOwnerInfo(Screen& screen, OwnerLine& line, bool show, int textHeight, bool shadow,
                     int shadowOffset);
