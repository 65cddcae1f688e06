#include "lockscreen/panels/prompts.h"

#include "common/log.h"
#include "graphics/decode.h"
#include "graphics/helpers.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"

PromptState Prompts;

// Stand-in: an empty prompt box until the prompts are built.
Surface& PromptBoxPicture() {
  static Surface box;
  return box;
}

// Stand-in: no buttons until the prompts are built.
RECT BusySmsButtonRect(int) { return RECT{}; }

// Stand-in: no buttons until the prompts are built.
void BusySmsPenUp(int, int) {}

// Stand-in: no pictures to release until the prompts are built.
void ReleasePromptPictures() {}

// Stand-in: the reminder prompt is its state only until the prompts are built.
void BuildReminderPrompt() { State.ScreenState = SCREEN_REMINDER; }

// Stand-in: no message is ever found until the prompts are built.
bool LoadMessagePrompt(BYTE) { return false; }

// Stand-in: no box to release until the prompts are built.
void ReleasePromptBox() {}

// Stand-in: nothing to unload until the prompts are built.
void UnloadMissedCallPrompt() {}

// Stand-in: nothing to unload until the prompts are built.
void UnloadAppointmentPrompt() {}

// Stand-in: the prompt over an application is its state and the window it covers only.
void ShowBusySmsOverApp() {
  Prompts.BusySmsForeground = GetForegroundWindow();
  State.ScreenState = SCREEN_BUSY_SMS_APP;
}

// Stand-in: the prompt over the lock screen is its state only until the prompts are built.
void ShowBusySmsOverLock() { State.ScreenState = SCREEN_BUSY_SMS_LOCK; }

namespace {

constexpr int FitSquare = 4;  // Surface::LoadFile's fit mode: into the box, keeping the aspect

// The picture \Windows\FBContacts\<id>.jpg for the id between "id:" and "/" in `text`.
bool LoadFacebookPicture(Surface& surface, LPCWSTR text, int size, int mode) {
  const WCHAR* start = text ? wcsstr(text, u"id:") : nullptr;
  const WCHAR* end = start ? wcschr(start + 3, u'/') : nullptr;
  if (!end || end - start - 3 <= 0 || end - start - 3 > 64) return false;
  WCHAR id[68] = {};
  wcsncpy(id, start + 3, size_t(end - start - 3));
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"\\Windows\\FBContacts\\%s.jpg", id);
  if (!FileExists(path)) return false;
  DebugLog(u"RunCaller:%d, %s", mode, path);
  int w = size, h = size;
  if (Settings.CallerID != 2 && (mode == 0 || mode == 5)) {
    w = Layout.ScreenWidth;
    h = Layout.ScreenHeight;
    if (Settings.CallerID == 3) {
      w /= 2;
      h /= 2;
    }
  }
  return surface.LoadFile(Display, path, FitSquare, w, h) != 0;
}

}  // namespace

bool LoadCallerPicture(Surface& surface, LPCWSTR key, int size, int mode, LONG id) {
  WCHAR found[kContactNameChars] = {};
  bool loaded = false;
  // The contact's own box: the square for layout 2, half the screen for 3, else the screen.
  const int box = Settings.CallerID == 2 ? 2 : Settings.CallerID == 3 ? 3 : 0;
  if (mode == 0) loaded = surface.LoadContactPicture(Display, box, key, size, found, 0);
  if (mode == 5) loaded = surface.LoadContactPicture(Display, box, nullptr, size, found, id);
  if (!loaded && mode != 5 && key)
    loaded = surface.LoadContactPictureByNumber(Display, key, size, mode == 0 ? FMCF_FINDPHONE : DWORD(mode), found);
  return loaded || LoadFacebookPicture(surface, found, size, mode);
}
