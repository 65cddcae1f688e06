#include "graphics/helpers.h"

#include "graphics/decode.h"
#include "common/log.h"
#include "graphics/screen.h"
#include "platform/base/strings.h"
#include "platform/kernel/files.h"

namespace {

constexpr UINT kKeyLeft = 0x25;
constexpr UINT kKeyUp = 0x26;
constexpr UINT kKeyRight = 0x27;
constexpr UINT kKeyDown = 0x28;

// Quarter turns of an orientation code; -1 for an unknown code.
int QuarterTurns(BYTE code) {
  switch (code) {
    case ROTATION_0:
      return 0;
    case ROTATION_90:
      return 1;
    case ROTATION_180:
      return 2;
    case ROTATION_270:
      return 3;
    default:
      return -1;
  }
}

// Quarter turns from the display to the drawn orientation; -1 when either code is unknown.
int RelativeTurns(BYTE displayAngle, BYTE drawnFor) {
  const int display = QuarterTurns(displayAngle), drawn = QuarterTurns(drawnFor);
  if (display < 0 || drawn < 0) return -1;
  return (drawn - display + 4) % 4;
}

bool IsSpace(WCHAR c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

}  // namespace

BYTE GetScreenAngle(bool verbose) {
  const BYTE angle = GetDisplayOrientation();
  if (verbose) LogMessage(u"Angle=%d", angle);
  return angle;
}

UINT MapKeyToOrientation(UINT key, BYTE displayAngle, BYTE drawnFor) {
  if (key < kKeyLeft || key > kKeyDown) return key;
  const int turns = RelativeTurns(displayAngle, drawnFor);
  if (turns <= 0) return key;
  // The arrows in clockwise order; one turn moves each to the next.
  static constexpr UINT kClockwise[4] = {kKeyLeft, kKeyUp, kKeyRight, kKeyDown};
  return kClockwise[(key - kKeyLeft + turns) % 4];
}

// The mirrored coordinates are width - 1 - x (not width - x), so a point on the last column or
// row stays on the screen.
POINT MapPointToOrientation(int x, int y, BYTE displayAngle, BYTE drawnFor, int width, int height) {
  switch (RelativeTurns(displayAngle, drawnFor)) {
    case 1:
      return POINT{width - 1 - y, x};
    case 2:
      return POINT{width - 1 - x, height - 1 - y};
    case 3:
      return POINT{y, height - 1 - x};
    default:
      return POINT{x, y};
  }
}

bool IsJpgFile(LPCWSTR name) {
  return name && wcslen(name) >= 4 && WcsEndsWithNoCase(name, u".jpg");
}

bool IsPngFile(LPCWSTR name) { return IsPngName(name); }

bool FileExists(LPCWSTR path) {
  return path && path[0] && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

LPWSTR TrimWhitespace(LPWSTR text) {
  if (!text) return nullptr;
  LPCWSTR start = text;
  while (IsSpace(*start)) ++start;
  size_t length = wcslen(start);
  while (length > 0 && IsSpace(start[length - 1])) --length;
  for (size_t i = 0; i < length; ++i) text[i] = start[i];
  text[length] = 0;
  return text;
}
