// Until the wallpapers are built: no picture, so the background is black.
#include "lockscreen/panels/wallpaper.h"

Surface& WallpaperPicture() {
  static Surface wallpaper;
  return wallpaper;
}

void UpdateWallpaper() {}
void LoadWallpaper() {}
void ChangeWallpaper() {}
void ReloadBackground() {}
void LoadCachedGifFrame(LPCWSTR) {}
bool EndlessGifPlaying() { return false; }
