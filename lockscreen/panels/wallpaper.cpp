/*
 * Finds, loads and draws the background for the current orientation. ReadWallpaperPaths and then
 * UpdateWallpaper come first and turn the two settings into a file or a folder search kept in
 * Wallpaper. LoadWallpaper then fills WallpaperImages.Picture with a still, one cached GIF frame
 * or a strip of every frame. DrawWallpaper copies it to the back buffer and, for a GIF, moves on
 * the position kept in Unlocking. FrameCount and ShownCacheFrame tell which of the three forms
 * Picture holds. Loading a still or writing the cache uses the back buffer as canvas, so neither
 * may run halfway through a drawn frame.
 */
#include "lockscreen/panels/wallpaper.h"

#include <algorithm>
#include <cstdlib>

#include "common/log.h"
#include "common/settings_store_values.h"
#include "graphics/animation.h"
#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "graphics/screen.h"
#include "graphics/text.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/music_panel.h"
#include "lockscreen/program/screen_state.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/show_unlock.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"

WallpaperState Wallpaper;
WallpaperPictures WallpaperImages;

namespace {

constexpr int kRandomSkips = 10;
constexpr double kLastFrameRest = 0.99;  // the position stays this far into the last frame
// Caps the time one drawing may add: after a pause of two seconds the GIF moves on by 60 ms' worth
// and does not jump over frames.
constexpr DWORD kLongestGifStepMs = 60;
constexpr DWORD kDefaultDelay = 30;  // hundredths of a second, for a frame without one

// The length test comes first, because for a name shorter than the ending, name + n - e would
// point ahead of its start.
bool EndsWithNoCase(LPCWSTR name, LPCWSTR ending) {
  const size_t n = wcslen(name), e = wcslen(ending);
  return n >= e && _wcsicmp(name + n - e, ending) == 0;
}

// Resolve takes a setting with none of these four endings for a folder, so "a.jpeg" is one too.
bool IsPictureName(LPCWSTR name) {
  return EndsWithNoCase(name, u".jpg") || EndsWithNoCase(name, u".png") || IsBmpFile(name) ||
         IsGifFile(name);
}

bool Landscape() {
  const BYTE angle = Program.ScreenOrientation;
  return angle == ROTATION_90 || angle == ROTATION_270;
}

// The skip of a random step: 0..9.
int RandomSkip() { return (rand() + int(GetTickCount() & 0xA)) % kRandomSkips; }

// Marking the handle invalid makes a second call harmless and tells StepCycle that it has to start
// a new search.
void CloseSearch(WallpaperCycle& cycle) {
  if (cycle.Search != INVALID_HANDLE_VALUE) FindClose(cycle.Search);
  cycle.Search = INVALID_HANDLE_VALUE;
}

bool FirstPicture(WallpaperCycle& cycle, WIN32_FIND_DATA& found) {
  // The old search is closed before its handle is overwritten, so the callers can restart at will
  // without leaking one. Only *.jpg is searched: other picture types in the folder are passed
  // over.
  CloseSearch(cycle);
  WCHAR pattern[MAX_PATH];
  _snwprintf(pattern, MAX_PATH, u"%s*.jpg", cycle.Folder);
  cycle.Search = FindFirstFile(pattern, &found);
  return cycle.Search != INVALID_HANDLE_VALUE;
}

void TakeFound(WallpaperCycle& cycle, const WIN32_FIND_DATA& found) {
  _snwprintf(cycle.File, MAX_PATH, u"%s%s", cycle.Folder, found.cFileName);
  cycle.Cycling = 1;
}

// `steps` further entries of the search; false when that passes the folder's end.
bool StepSearch(WallpaperCycle& cycle, int steps, WIN32_FIND_DATA& found) {
  // With 0 steps `found` keeps the entry FirstPicture put there, which StartCycle relies on when
  // there is no random skip.
  for (int i = 0; i < steps; ++i)
    if (!FindNextFile(cycle.Search, &found)) return false;
  return true;
}

// The picture `steps` further on, from the first again past the folder's end (with the random
// skip after it); false when the folder has none left.
bool StepCycle(WallpaperCycle& cycle, int steps) {
  WIN32_FIND_DATA found = {};
  if (cycle.Search != INVALID_HANDLE_VALUE && StepSearch(cycle, steps, found)) {
    TakeFound(cycle, found);
    // The search remembers the folder as it was: a picture deleted since ends it too.
    if (FileExists(cycle.File)) return true;
  }
  // The search already stands on the first picture here, hence steps - 1. In a folder of three, 2
  // steps from the last picture run out, restart and land on the second. If steps - 1 passes the
  // end as well, as 5 steps would, the first picture is taken.
  if (!FirstPicture(cycle, found)) return false;
  if (!StepSearch(cycle, steps - 1, found) && !FirstPicture(cycle, found)) return false;
  TakeFound(cycle, found);
  return true;
}

// A setting naming a folder: the first picture, or with WallpaperRandom one of the first ten.
void StartCycle(WallpaperCycle& cycle, LPCWSTR setting, bool portrait) {
  const size_t n = wcslen(setting);
  // File is made by joining Folder and the found name directly, so a missing separator is added
  // here.
  const bool slash = n > 0 && (setting[n - 1] == u'\\' || setting[n - 1] == u'/');
  _snwprintf(cycle.Folder, MAX_PATH, slash ? u"%s" : u"%s\\", setting);
  WIN32_FIND_DATA found = {};
  // On this return Cycling is still 0 from Resolve, and LoadWallpaper tries the setting itself as
  // a file.
  if (!FirstPicture(cycle, found)) return;
  const int skip = Settings.WallpaperRandom ? RandomSkip() : 0;
  // A skip past the end of a small folder falls back to its first picture, so a folder with only
  // two pictures still shows one.
  if (!StepSearch(cycle, skip, found) && !FirstPicture(cycle, found)) return;
  TakeFound(cycle, found);
  DebugLog(portrait ? u"P Directory:%s %d" : u"L Directory:%s %d", cycle.File, int(cycle.Cycling));
}

void Resolve(LPCWSTR setting, LPCWSTR defaultName, LPWSTR path, WallpaperCycle& cycle,
             bool portrait) {
  // The settings can be resolved again at run time, so the old cycle ends first; only StartCycle
  // sets Cycling again, through TakeFound.
  cycle.Cycling = 0;
  CloseSearch(cycle);
  if (setting[0] == 0) {
    ThemePath(defaultName, path);
  } else if (IsPictureName(setting)) {
    wcscpy_s(path, MAX_PATH, setting);
  } else {
    wcscpy_s(path, MAX_PATH, setting);
    StartCycle(cycle, setting, portrait);
  }
}

void CachePath(int frame, LPWSTR path) {
  WCHAR name[32];
  _snwprintf(name, 32, u"gif\\%d.bmp", frame);
  ThemePath(name, path);
}

// Resets all that describes Picture together with the picture itself. The loaders count on it:
// they append to FrameDelays, and a still needs FrameCount 0 to be drawn as one.
void ReleasePicture() {
  WallpaperImages.Picture.Release(false);
  Wallpaper.FrameCount = 0;
  Wallpaper.FrameWidth = 0;
  Wallpaper.ShownCacheFrame = 0;
  Wallpaper.FrameDelays.clear();
}

// `frame` centred on a black back buffer, which becomes `into` (a full-screen picture).
void CentreOnBlack(Surface& frame, Surface& into) {
  // Whatever the back buffer held is lost. Going through it gives `into` the size of the screen,
  // however small the frame is.
  Display.Clear(0);
  frame.DrawPart(Display, (Layout.ScreenWidth - frame.width) / 2,
                 (Layout.ScreenHeight - frame.height) / 2, 0, 0, 0, 0, DRAW_OPACITY, 32);
  into.Load(Display, nullptr, 0, 0, 0, false);
}

// Frame `frame` of the cache becomes the picture shown.
bool ShowCachedFrame(int frame) {
  WCHAR path[MAX_PATH];
  CachePath(frame, path);
  FILETIME written = {};
  // ShownCacheFrame changes only after a successful load, so after a failure AdvanceGifFrame sees
  // the numbers differ and tries again at the next drawing.
  if (!WallpaperImages.Picture.LoadCache(path, &written)) return false;
  Wallpaper.ShownCacheFrame = frame;
  return true;
}

// The cached frames play from frame 1.
void PlayCached(const AnimatedPicture& gif) {
  if (!ShowCachedFrame(1)) {
    ReleasePicture();
    return;
  }
  // Picture holds one frame here, so its whole width is the frame width; PlayUncached has to
  // divide.
  Wallpaper.FrameCount = gif.FrameCount();
  Wallpaper.FrameWidth = WallpaperImages.Picture.width;
  for (int i = 1; i <= gif.FrameCount(); ++i) Wallpaper.FrameDelays.push_back(gif.FrameDelay(i));
}

uint64_t FileTimeValue(const FILETIME& time) {
  return uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

// A file's last change as the store records it; 0 when it cannot be read.
uint64_t WriteTime(LPCWSTR path) {
  // The search is used only to get at the file's times. The 0 for an unreadable file makes a cache
  // frame look older than any dated GIF, which leads to a rebuild.
  WIN32_FIND_DATA found = {};
  HANDLE search = FindFirstFile(path, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return FileTimeValue(found.ftLastWriteTime);
}

// Every frame file is there, screen-sized, and written after the GIF last changed.
bool CacheUsable(LPCWSTR gif, int count) {
  WCHAR path[MAX_PATH];
  // All the frame files must exist, but only frame 1 is checked for time and size. An equal time
  // still counts as current.
  for (int i = 1; i <= count; ++i) {
    CachePath(i, path);
    if (!FileExists(path)) return false;
  }
  CachePath(1, path);
  FILETIME written = {};
  // The size can only be read from a loaded picture, so this replaces Picture even when the answer
  // is no. Each way out of CacheGifWallpaper after that fills or releases it again.
  if (WriteTime(path) < WriteTime(gif) || !WallpaperImages.Picture.LoadCache(path, &written))
    return false;
  return WallpaperImages.Picture.width == Display.screenWidth &&
         WallpaperImages.Picture.height == Display.screenHeight;
}

void ShowOutOfSpace(LPCWSTR path, DWORD needed, DWORD freeBytes) {
  WCHAR text[MAX_PATH + 160];
  _snwprintf(text, MAX_PATH + 160,
             u"Not enough device memory to cache:\r\n%s\r\n\r\nAll frames need: %d\r\n\r\nDevice "
             u"memory left: %d",
             path, int(needed), int(freeBytes));
  // As high as its lines: it then stands in the middle of the screen.
  Surface message;
  // The text is drawn into a surface of its own first, because CentreOnBlack clears the back
  // buffer before it draws.
  DrawPlainText(message, Display, Settings.TextHeight, 400, RGB(255, 255, 255), text,
                DT_WORDBREAK | DT_CENTER, Layout.ScreenWidth, Layout.ScreenHeight, 0, 0);
  CentreOnBlack(message, WallpaperImages.Picture);
}

void PlayUncached(LPCWSTR path) {
  int count = 0;
  if (!WallpaperImages.Picture.LoadAnimated(Display, path, 0, &count) || count <= 0) {
    LogMessage(u"Wallpaper cannot be decoded: %s", path);
    ReleasePicture();
    return;
  }
  Wallpaper.FrameCount = count;
  // The frames lie side by side: a strip 600 wide with 5 frames gives 120 each. ShownCacheFrame
  // stays 0, which makes DrawGifFrame cut its frame out of the strip.
  Wallpaper.FrameWidth = WallpaperImages.Picture.width / count;
  for (int i = 1; i <= count; ++i)
    Wallpaper.FrameDelays.push_back(WallpaperImages.Picture.FrameDelay(i));
}

// Writes every frame; false (and no cache) when a frame cannot be decoded or written.
bool WriteCache(AnimatedPicture& gif, LPCWSTR path) {
  Surface frame;
  WCHAR file[MAX_PATH];
  for (int i = 1; i <= gif.FrameCount(); ++i) {
    if (!gif.DecodeFrame(Display, i, frame)) return false;
    // Each frame is stored as a full-screen picture, so playing it later needs no decoding or
    // centring, only a load and a copy.
    CentreOnBlack(frame, WallpaperImages.CacheCanvas);
    CachePath(i, file);
    if (!WallpaperImages.CacheCanvas.SaveCache(file)) return false;
    if (i == 1) DebugLog(u"Cache GIF Wallpaper: %s(%d)", path, gif.FrameCount());
  }
  return true;
}

void RebuildCache(AnimatedPicture& gif, LPCWSTR path) {
  // The old frames go before the free space is measured, so their room counts as available.
  ClearGifCache();
  STORE_INFORMATION store = {};
  GetStoreInformation(&store);
  const uint64_t frameBytes = uint64_t(Display.screenWidth) * Display.screenHeight * 2;
  // Two bytes a pixel and room for one frame more than needed: 10 frames at 240 x 320 make 11 *
  // 153600 = 1689600 bytes. The sum is kept in 64 bits so that a long GIF cannot wrap round and
  // seem to fit.
  const uint64_t needed64 = (uint64_t(gif.FrameCount()) + 1) * frameBytes;
  // Capped for the log and the message, which print it as a signed number; the test below uses the
  // uncapped value.
  const DWORD needed = DWORD(std::min<uint64_t>(needed64, 0x7FFFFFFF));
  DebugLog(u"Cache GIF Wallpaper: free=%d(%d) vs %d", int(store.dwFreeSize), int(store.dwStoreSize),
           int(needed));
  if (store.dwFreeSize < needed64) {
    DebugLog(u"OUT OF MEMORY: %s", path);
    // FrameCount is still 0, so the message is drawn as a still picture. From the next load on,
    // CacheGifWallpaper plays without the cache.
    Wallpaper.CacheOff = 1;
    ShowOutOfSpace(path, needed, store.dwFreeSize);
    return;
  }
  if (!WriteCache(gif, path)) {
    // A cache with a frame missing would be taken as whole: none at all, and no cache this run.
    LogMessage(u"Cache GIF Wallpaper failed: %s", path);
    ClearGifCache();
    Wallpaper.CacheOff = 1;
    PlayUncached(path);
    return;
  }
  // Recorded only after all frames are written. The frame files carry just numbers, so this entry
  // alone tells which GIF they belong to.
  RegistrySetString(HKEY_CURRENT_USER, SettingsKeyPath, u"LastCacheGIF", path);
  PlayCached(gif);
}

void LogFrames() {
  DebugLog(u"WP FC=%d WD=%d CX=%d CY=%d", Wallpaper.FrameCount, Wallpaper.FrameWidth,
           int(WallpaperImages.Picture.width), int(WallpaperImages.Picture.height));
  for (int i = 2; i <= Wallpaper.FrameCount && size_t(i) <= Wallpaper.FrameDelays.size(); ++i)
    DebugLog(u"%d - %d", i, int(Wallpaper.FrameDelays[size_t(i - 1)]));
}

bool CachedGifShown() { return Wallpaper.FrameCount > 0 && Wallpaper.ShownCacheFrame > 0; }

DWORD FrameDelayOf(int frame) {
  // Also keeps the division in AdvanceGifFrame from ever meeting a delay of 0.
  if (frame < 1 || size_t(frame) > Wallpaper.FrameDelays.size()) return kDefaultDelay;
  const DWORD delay = Wallpaper.FrameDelays[size_t(frame - 1)];
  return delay == 0 ? kDefaultDelay : delay;
}

void DrawDebugFrameNumber(int frame) {
  if (!Settings.DebugOn) return;
  // The text is rendered again only when the number changes; between changes the kept surface is
  // drawn.
  if (frame != Wallpaper.DebugFrameShown) {
    WCHAR text[12];
    _snwprintf(text, 12, u"%d", frame);
    DrawPlainText(WallpaperImages.DebugFrameNumber, Display, Lengths.CounterText, 700,
                  RGB(255, 255, 255), text, 0, 0, 0, 0, 0);
    Wallpaper.DebugFrameShown = frame;
  }
  Surface& number = WallpaperImages.DebugFrameNumber;
  number.DrawPart(Display, Layout.ScreenWidth - number.width, Layout.ScreenHeight - number.height,
                  0, 0, 0, 0, DRAW_OPACITY, 32);
}

void DrawGifFrame(BYTE level) {
  double& position = Unlocking.GifFramePosition;
  // The clamp keeps the strip offset below inside the strip whatever position was set from
  // elsewhere.
  const int frame = std::clamp(int(position), 1, Wallpaper.FrameCount);
  if (CachedGifShown()) {
    WallpaperImages.Picture.CopyToBackBuffer(Display, level);
  } else {
    Display.Clear(0);
    const int w = Wallpaper.FrameWidth;
    // The source starts at (frame - 1) * w: with frames 120 wide, frame 3 begins at 240.
    WallpaperImages.Picture.DrawPart(Display, (Layout.ScreenWidth - w) / 2,
                                     (Layout.ScreenHeight - WallpaperImages.Picture.height) / 2, w,
                                     0, (frame - 1) * w, 0, DRAW_OPACITY, level);
  }
  DrawDebugFrameNumber(frame);
}

void AdvanceGifFrame() {
  const DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps. The cap also covers the first
  // drawing after a load, when LastGifTick may be long past.
  const DWORD dt = std::min(now - Wallpaper.LastGifTick, kLongestGifStepMs);
  Wallpaper.LastGifTick = now;
  double& position = Unlocking.GifFramePosition;
  if (Settings.GifSpeed == 0) {
    // dt * 0.1 turns ms into hundredths of a second: 50 ms with a delay of 10 gives 5 / 10, half a
    // frame.
    position += dt * 0.1 / FrameDelayOf(int(position));
  } else {
    // The GIF's own delays are ignored here: with a factor of 1, each 60 ms is one frame.
    position += dt * Settings.GifDelayFactor / 60.0;
  }
  const double end = Wallpaper.FrameCount + kLastFrameRest;
  // With 5 frames the position stops at 5.99, which still truncates to 5; at 6.0 it would name a
  // frame that does not exist. An endless GIF goes back to frame 1.
  if (position >= end) position = Settings.GifEndless ? 1.0 : end;
  if (!CachedGifShown() || int(position) == Wallpaper.ShownCacheFrame) return;
  DebugLog(u"Change GIF %d", int(position));
  ShowCachedFrame(int(position));
}

}  // namespace

// ---- Files of the cache

void ClearGifCache() {
  WCHAR folder[MAX_PATH], pattern[MAX_PATH], file[MAX_PATH];
  ThemePath(u"gif", folder);
  // WriteCache puts its files here, so the folder has to exist even when there is nothing to
  // delete.
  if (!FileExists(folder)) CreateDirectory(folder, nullptr);
  _snwprintf(pattern, MAX_PATH, u"%s\\*.bmp", folder);
  WIN32_FIND_DATA found = {};
  HANDLE search = FindFirstFile(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    _snwprintf(file, MAX_PATH, u"%s\\%s", folder, found.cFileName);
    DebugLog(u"Delete: %s", file);
    DeleteFile(file);
  } while (FindNextFile(search, &found));
  FindClose(search);
}

bool IsBmpFile(LPCWSTR name) { return EndsWithNoCase(name, u".bmp"); }
bool IsGifFile(LPCWSTR name) { return EndsWithNoCase(name, u".gif"); }

// ---- Resolving and loading

void ReadWallpaperPaths() {
  ReadSettingString(u"Wallpaper", Settings.Wallpaper, MAX_PATH);
  ReadSettingString(u"WallpaperL", Settings.WallpaperL, MAX_PATH);
}

void UpdateWallpaper() {
  // Seeds rand before Resolve, which may take a random picture at once.
  srand(unsigned(GetTickCount()));
  Resolve(Settings.Wallpaper, u"wallpaper.jpg", Wallpaper.PortraitPath, Wallpaper.Portrait, true);
  Resolve(Settings.WallpaperL, u"wallpaperL.jpg", Wallpaper.LandscapePath, Wallpaper.Landscape,
          false);
  DebugLog(u"UpdateWallpaper %s(%s)", Wallpaper.PortraitPath, Wallpaper.LandscapePath);
}

void LoadWallpaper() {
  // Released before anything is loaded, so a missing file leaves no picture and DrawWallpaper
  // clears to black. A missing landscape file does not fall back to the portrait one.
  ReleasePicture();
  const bool landscape = Landscape();
  const WallpaperCycle& cycle = landscape ? Wallpaper.Landscape : Wallpaper.Portrait;
  const WCHAR* path = cycle.Cycling ? cycle.File
                      : landscape   ? Wallpaper.LandscapePath
                                    : Wallpaper.PortraitPath;
  if (cycle.Cycling) {
    DebugLog(landscape ? u"Cycle WallpaperL: %s" : u"Cycle Wallpaper: %s", path);
  } else {
    DebugLog(landscape ? u"WallpaperL: %s" : u"Wallpaper: %s", path);
  }
  if (!FileExists(path)) return;
  if (IsGifFile(path)) {
    CacheGifWallpaper(path);
  } else {
    LoadStillWallpaper(path);
  }
  LogFrames();
}

void LoadStillWallpaper(LPCWSTR path) {
  Surface picture;
  if (!picture.LoadFile(Display, path, 1, 0, 0)) {
    LogMessage(u"Wallpaper cannot be decoded: %s", path);
    ReleasePicture();
    return;
  }
  // FrameCount must already be 0, as LoadWallpaper leaves it, or DrawWallpaper would play this
  // still as a GIF.
  CentreOnBlack(picture, WallpaperImages.Picture);
}

void CacheGifWallpaper(LPCWSTR path) {
  // Positions count from 1, like the frames and the cache files.
  Unlocking.GifFramePosition = 1.0;
  if (!Settings.CacheGIF || Wallpaper.CacheOff) {
    PlayUncached(path);
    return;
  }
  AnimatedPicture gif;
  if (!gif.Open(path)) {
    LogMessage(u"Wallpaper cannot be decoded: %s", path);
    return;
  }
  WCHAR last[MAX_PATH];
  // The name is compared first: the frames on disk may come from another GIF with as many frames.
  if (ReadSettingString(u"LastCacheGIF", last, MAX_PATH) && _wcsicmp(last, path) == 0 &&
      CacheUsable(path, gif.FrameCount())) {
    PlayCached(gif);
  } else {
    RebuildCache(gif, path);
  }
}

void ChangeWallpaper() {
  if (State.ScreenState != SCREEN_LOCK || MusicPanelShown()) return;
  WallpaperCycle& cycle = Landscape() ? Wallpaper.Landscape : Wallpaper.Portrait;
  if (!cycle.Cycling) return;
  // The + 1 makes a random change go 1 to 10 pictures on, so the step is never empty.
  const int steps = Settings.WallpaperRandom ? RandomSkip() + 1 : 1;
  if (!StepCycle(cycle, steps)) {
    // No picture is left in the folder: the cycle ends, and later calls return early until
    // UpdateWallpaper resolves the setting again.
    cycle.Cycling = 0;
    CloseSearch(cycle);
  }
  LoadWallpaper();
  DebugLog(u"Change Wallpaper");
  SetScreenTimer(0);
}

// ---- Drawing

void DrawWallpaper(BYTE level) {
  Surface& picture = WallpaperImages.Picture;
  if (picture.width == 0) {
    Display.Clear(0);
    return;
  }
  // While the album picture is shown, Picture is copied whole and the GIF position stands still.
  if (Wallpaper.FrameCount == 0 || MusicAlbumShown()) {
    picture.CopyToBackBuffer(Display, level);
    return;
  }
  // Drawn before it moves on, so the frame at the start position is seen and a newly loaded cached
  // frame appears at the next drawing.
  DrawGifFrame(level);
  AdvanceGifFrame();
}

void TakeBackBufferAsWallpaper() {
  // Also sets FrameCount to 0, so the copy is drawn as a still.
  ReleasePicture();
  WallpaperImages.Picture.Load(Display, nullptr, 0, 0, 0, false);
}

Surface& WallpaperPicture() { return WallpaperImages.Picture; }

void ReloadBackground() {
  if (MusicAlbumShown()) {
    UpdateMusicAlbum();
  } else {
    LoadWallpaper();
  }
}

void LoadCachedGifFrame(LPCWSTR path) {
  // Does nothing for a still or an uncached GIF. `path` has to be that of frame 1, since
  // ShownCacheFrame is set to 1 whatever was loaded.
  if (!CachedGifShown()) return;
  FILETIME written = {};
  if (WallpaperImages.Picture.LoadCache(path, &written)) Wallpaper.ShownCacheFrame = 1;
}

bool EndlessGifPlaying() {
  // A GIF of one frame has nothing to animate and does not count as playing.
  return Wallpaper.FrameCount > 1 && Settings.GifEndless && !MusicAlbumShown();
}
