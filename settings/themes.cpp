#include "settings/themes.h"

#include <iterator>

#include "common/log.h"
#include "settings/companions.h"
#include "settings/program.h"

ThemeJobState ThemeJob;

namespace {

constexpr const WCHAR* kThemeImages[kThemeImageCount] = {
    u"topbar.png",    u"system.png",     u"arrows.png",     u"vcbutton.png",   u"vcbar.png",
    u"buttonB.png",   u"buttonR.png",    u"buttonL.png",    u"buttons.png",    u"s2earrows.png",
    u"ecasterik.png", u"stbg.png",       u"starrow.png",    u"sttopbar.png",   u"stonoff.png",
    u"stlrL.png",     u"stlrs.png",      u"stbutton.png",   u"stsystem.png",   u"stbox.png",
    u"stfirstbox.png", u"stlastbox.png", u"sback.png",      u"exit.png",       u"ppressed.png",
    u"ptbox.png",     u"ptbutton.png",   u"pwbox.png",      u"pwkey.png",      u"pwasterik.png",
    u"pwback.png",    u"buttonG.png",    u"buttonLG.png",   u"tbaron.png",     u"tbaroff.png",
    u"srroll.png",    u"srcover.png",    u"subbutton.png",  u"stbuttonL.png",  u"iconfolder.png",
    u"zoominout.png", u"sarrows.png",    u"smenu.png",
};

// Stand-in: a worker that only waits for its quit event; the theme jobs come with the themes.
DWORD WaitForQuit(LPVOID events) {
  HANDLE* pair = static_cast<HANDLE*>(events);
  while (WaitForMultipleObjects(2, pair, FALSE, INFINITE) == WAIT_OBJECT_0) {
  }
  return 0;
}

}  // namespace

const WCHAR* CheckThemeFiles() {
  for (const WCHAR* name : kThemeImages) {
    WCHAR path[MAX_PATH];
    _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder, name);
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) return name;
  }
  return nullptr;
}

DWORD SaveThemeEvent(LPVOID events) { return WaitForQuit(events); }
DWORD LoadThemeEvent(LPVOID events) { return WaitForQuit(events); }

// Stand-in: saving a theme package comes with the themes.
void StartThemeSave() { DebugLog(u"SaveTheme"); }

// Stand-in: no theme load is ever pending before the themes exist, so a chosen theme is ignored.
void CheckLoadTheme() { DebugLog(u"CheckLoadTheme"); }

// Stand-in: the end of a theme save comes with the themes.
void OnThemeSaveEnded() { KillTimer(Program.window, Timer_ThemeSaved); }
// Stand-in: the end of a theme load comes with the themes.
void OnThemeLoadEnded() { KillTimer(Program.window, Timer_ThemeLoaded); }
void KeepAwakeTick() {
  keybd_event(0xFC, 0, KEYEVENTF_KEYUP, 0);
  SystemIdleTimerReset();
}
