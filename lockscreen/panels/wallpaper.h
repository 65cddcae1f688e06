// The wallpaper.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

// The still wallpaper; empty when there is none.
Surface& WallpaperPicture();

// ---- Used by the window procedure and the fade-in.
void UpdateWallpaper();
void LoadWallpaper();
void ChangeWallpaper();
// The music player's album picture when it replaces the wallpaper, else the wallpaper.
void ReloadBackground();
// The first cached frame of an animated wallpaper.
void LoadCachedGifFrame(LPCWSTR path);
// An endless animated wallpaper is playing (the render timer keeps running).
bool EndlessGifPlaying();
