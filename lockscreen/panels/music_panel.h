// The music player Pondle's panel: while the player has a title, the title (with the artist and
// the album when the controls are open) takes the date line's place, the album picture with its
// reflection may take the wallpaper's, and the controls (previous, play or pause, next and a
// volume bar) drive the player through WM_COMMAND to its window "Pondle".
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

// WM_COMMAND ids the player answers.
enum PlayerCommandId : WPARAM {
  PLAYER_PLAY_PAUSE = 301,
  PLAYER_NEXT = 302,
  PLAYER_PREVIOUS = 303,
  PLAYER_SET_VOLUME = 304,  // lParam 0..100
  PLAYER_VOLUME_DONE = 305,
  PLAYER_SEEK_FORWARD = 0x6C,
  PLAYER_SEEK_BACK = 0x6D,
};

struct MusicPanelState {
  BYTE PanelShown;    // the player reports a title
  BYTE TitleIsBlank;  // a title of one blank: the date line stays
  BYTE ControlsOpen;
  BYTE ControlsLoaded;
  BYTE AlbumShown;      // the album picture is the wallpaper
  BYTE MusicPlayState;  // the player's "Status": nonzero shows the play picture, 0 the pause one
  BYTE MusicVolume;     // 0..100
  BYTE ControlsFade;    // 0..32
  BYTE VolumeKeyDown;   // a volume key changed the volume; its key-up finishes the change
  BYTE HiddenAppointments;  // appointment rows hidden while the controls are open
};
extern MusicPanelState Music;

struct MusicPictures {
  Surface Play, Pause, Next, Previous, BarKnob, BarOn, BarOff;
  Surface Album, AlbumReflection;
};
extern MusicPictures MusicImages;

void UpdateMusicTitle();
void UpdateMusicAlbum();
void LoadMusicControls();
void ShowWMPControl();
void DrawMusicPanel(BYTE opacity);
// Post or send to the window of class "Pondle"; nothing when the player is not running.
void PostToPlayer(UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendToPlayer(UINT message, WPARAM wParam, LPARAM lParam);
void PlayerCommand(WPARAM id);
// The volume bar's knob dragged to `volume` (0..100): the bar shows it and the player hears it.
void SetPlayerVolume(int volume);
// The D-pad while the controls are open: true when the key is one the player takes.
bool MusicKeyDown(UINT key);
void MusicKeyUp(UINT key);
// A held next or previous button, on the render tick: true when a seek step went to the player.
bool PlayerSeekRepeat();
// The pen-up of a tap without a knob drag: a button's action, or the controls opened or closed;
// true when the tap was the panel's.
bool MusicPanelPenUp();
// The in-call lock closes the controls; the title stays.
void CloseMusicPanel();

bool MusicPanelShown();
bool MusicControlsOpen();
// The title is in the date line's place.
bool MusicTitleShown();
bool MusicAlbumShown();
// Something of the panel moves: its fade, or a held button.
bool MusicPanelHoldsRender();
// Buttons 0 previous, 1 play, 2 next, and the volume bar (empty while not loaded).
RECT MusicButtonRect(int button);
RECT MusicBarRect();
int MusicBarKnobWidth();
int MusicBarKnobHeight();
