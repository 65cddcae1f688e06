// The music player's panel.
#pragma once

#include "platform/platform.h"

// Values the window procedure keeps for the panel.
struct MusicPanelState {
  BYTE MusicPlayState;
  BYTE MusicVolume;
  BYTE MusicRunning;
};
extern MusicPanelState Music;

bool MusicPanelShown();
bool MusicControlsOpen();
// Buttons 0 previous, 1 play, 2 next, and the volume bar (empty while not loaded).
RECT MusicButtonRect(int button);
RECT MusicBarRect();
int MusicBarKnobWidth();
int MusicBarKnobHeight();
void MusicKeyDown(UINT key);
void MusicKeyUp(UINT key);
void DrawMusicPanel(BYTE opacity);


void UpdateMusicTitle();
void UpdateMusicAlbum();
void UpdateMusicRunning(BYTE running);
void CloseMusicPanel();
