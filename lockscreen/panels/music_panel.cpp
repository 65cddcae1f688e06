// Until the music panel is built: the player is never shown.
#include "lockscreen/panels/music_panel.h"

MusicPanelState Music;

bool MusicPanelShown() { return false; }
bool MusicControlsOpen() { return false; }
RECT MusicButtonRect(int) { return RECT{}; }
RECT MusicBarRect() { return RECT{}; }
int MusicBarKnobWidth() { return 0; }
int MusicBarKnobHeight() { return 0; }
void MusicKeyDown(UINT) {}
void MusicKeyUp(UINT) {}
void DrawMusicPanel(BYTE) {}


void UpdateMusicTitle() {}
void UpdateMusicAlbum() {}
void UpdateMusicRunning(BYTE running) { Music.MusicRunning = running; }
void CloseMusicPanel() {}
