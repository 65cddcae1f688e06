// Menus that slide up from the bottom, the confirm popups over a darkened screen, and what a
// confirmed choice writes; the file list's choices; the sound preview; deleting a picture.
#pragma once

#include <string>

#include "graphics/surface.h"
#include "platform/base/types.h"

enum PopupState : BYTE {
  POPUP_NONE = 0,
  POPUP_DELETE = 1,
  POPUP_WALLPAPER = 2,
  POPUP_WALLPAPER_FOLDER = 4,
  POPUP_PICTURE_MENU = 5,
  POPUP_GRID_MENU = 6,
  POPUP_SOUND_MENU = 7,
  POPUP_LOAD_THEME = 9,
  POPUP_UNLOCK_PROGRAM = 10,
  POPUP_ADD_EXCEPTION = 11,
  POPUP_LOCK_SOUND = 20,
  POPUP_UNLOCK_SOUND = 21,
  POPUP_REMIND_SOUND = 22,
};

constexpr int kMaxMenuItems = 5;

struct PopupsState {
  BYTE State = POPUP_NONE;
  bool MenuOpen = false;  // a menu is open or opening
  int MenuTop = 0;
  int MenuOpenTop = 0;
  BYTE MenuItems = 0;
  bool ItemPressed[kMaxMenuItems] = {};
  bool CancelItemPressed = false;
  bool ButtonPressed[3] = {};  // three-button popups: first, middle, last; two-button: OK, Cancel
  std::u16string SelectedEntry;
  int SelectedIndex = -1;
  Surface Title;
  Surface Question;  // " ?" after the title
  Surface ButtonLabels[3];
  Surface BottomTitle;
  Surface ItemLabels[kMaxMenuItems];
  Surface CancelItemLabel;
};

extern PopupsState Popups;

bool IsMenuState(BYTE state);
// A menu open, opening or closing.
bool MenuShown();
bool IsThreeButtonPopup(BYTE state);
void OpenMenu(BYTE state);
void BuildMenu();
// The menu slides down (PopupState 0 once it is closed).
void CloseMenu();
void CloseMenuAtOnce();
// One step of the menu's slide, every redraw.
void MoveMenu();
RECT MenuItemRect(int item);
RECT MenuCancelRect();
void OpenWallpaperPopup(LPCWSTR title);
void OnPopupMenuItem(int item);
void DoSoundAction(int item);
BOOL DeletePicture(DWORD* error);
// The file list's row tap.
void ChooseFile(int row);

// The two pen handler pairs.
void OnPenDown(int x, int y);
void OnPenUp(int x, int y);
void OnPenDownList(int x, int y);
void OnPenUpList(int x, int y);
