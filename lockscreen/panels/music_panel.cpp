#include "lockscreen/panels/music_panel.h"

MusicPanelState Music;

// Stand-in: the player is never shown until the music panel is built.
bool MusicPanelShown() { return false; }

// Stand-in: the player's controls are never open until the music panel is built.
bool MusicControlsOpen() { return false; }

// Stand-in: no buttons until the music panel is built.
RECT MusicButtonRect(int) { return RECT{}; }

// Stand-in: no volume bar until the music panel is built.
RECT MusicBarRect() { return RECT{}; }

// Stand-in: no volume bar until the music panel is built.
int MusicBarKnobWidth() { return 0; }

// Stand-in: no volume bar until the music panel is built.
int MusicBarKnobHeight() { return 0; }

// Stand-in: the keys go to no player until the music panel is built.
void MusicKeyDown(UINT) {}

// Stand-in: the keys go to no player until the music panel is built.
void MusicKeyUp(UINT) {}

// Stand-in: nothing drawn until the music panel is built.
void DrawMusicPanel(BYTE) {}

// Stand-in: no title until the music panel is built.
void UpdateMusicTitle() {}

// Stand-in: no album picture until the music panel is built.
void UpdateMusicAlbum() {}

// Stand-in: keeps the flag; no music icon until the music panel is built.
void UpdateMusicRunning(BYTE running) { Music.MusicRunning = running; }

// Stand-in: nothing to close until the music panel is built.
void CloseMusicPanel() {}
