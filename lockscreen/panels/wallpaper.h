// The lock screen's background: a still picture fitted to the screen, a folder of JPEG pictures
// stepped through, or an animated GIF whose frames are played from the cache in gfx\gif (one
// surface cache file a frame, "1.bmp" on) or, without the cache, from all frames side by side.
// Portrait and landscape each have their own choice (Wallpaper, WallpaperL).
#pragma once

#include <vector>

#include "graphics/surface.h"
#include "platform/platform.h"

// A folder of pictures one orientation steps through.
struct WallpaperCycle {
  BYTE Cycling;
  HANDLE Search = INVALID_HANDLE_VALUE;
  WCHAR Folder[MAX_PATH];  // ends in a backslash
  WCHAR File[MAX_PATH];    // the folder and the current picture's name
};

struct WallpaperState {
  int FrameCount;  // 0 for a still picture
  int FrameWidth;
  std::vector<DWORD> FrameDelays;                         // hundredths of a second, frame 1 first
  WCHAR PortraitPath[MAX_PATH], LandscapePath[MAX_PATH];  // the files the settings resolve to
  WallpaperCycle Portrait, Landscape;
  BYTE CacheOff;        // the store was too full to cache: no cache for this run
  int ShownCacheFrame;  // the cached frame in Picture (0: none)
  DWORD LastGifTick;
  int DebugFrameShown;
};
extern WallpaperState Wallpaper;

struct WallpaperPictures {
  // Full-screen; an uncached GIF holds all its frames side by side.
  Surface Picture;
  Surface CacheCanvas;  // a frame while the cache is written
  Surface DebugFrameNumber;
};
extern WallpaperPictures WallpaperImages;

void ReadWallpaperPaths();
void UpdateWallpaper();
void LoadWallpaper();
void LoadStillWallpaper(LPCWSTR path);
void CacheGifWallpaper(LPCWSTR path);
void ClearGifCache();
void ChangeWallpaper();
bool IsBmpFile(LPCWSTR name);
bool IsGifFile(LPCWSTR name);

// The background of a frame: the still picture at brightness `level` (black without one), or the
// animated wallpaper's frame, which then moves on.
void DrawWallpaper(BYTE level);
// The back buffer as it is now becomes the still wallpaper (the music player's album picture).
void TakeBackBufferAsWallpaper();
// The still wallpaper; empty when there is none.
Surface& WallpaperPicture();

// ---- Used by the window procedure and the fade-in.
// The music player's album picture when it replaces the wallpaper, else the wallpaper.
void ReloadBackground();
// The first cached frame of an animated wallpaper (the fade-in starts the animation again).
void LoadCachedGifFrame(LPCWSTR path);
// An endless animated wallpaper is playing (the render timer keeps running).
bool EndlessGifPlaying();
