#include "lockscreen/panels/wallpaper.h"

// Stand-in: no picture, so the background is black, until the wallpapers are built.
Surface& WallpaperPicture() {
  static Surface wallpaper;
  return wallpaper;
}

// Stand-in: nothing to read until the wallpapers are built.
void UpdateWallpaper() {}

// Stand-in: nothing to load until the wallpapers are built.
void LoadWallpaper() {}

// Stand-in: nothing to change until the wallpapers are built.
void ChangeWallpaper() {}

// Stand-in: nothing to reload until the wallpapers are built.
void ReloadBackground() {}

// Stand-in: no animated wallpaper until the wallpapers are built.
void LoadCachedGifFrame(LPCWSTR) {}

// Stand-in: no animated wallpaper until the wallpapers are built.
bool EndlessGifPlaying() { return false; }
