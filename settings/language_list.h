// The two list screens: the language list (State_Language), whose choice installs a language
// from the language pack, and the exceptions list (State_Exception) of the programs during which
// the lock screen stays away.
#pragma once

#include "graphics/surface.h"
#include "platform/platform.h"

// The exceptions list's own pictures.
struct ListScreensGfx {
  Surface addButton;   // the header's button that adds a program
  Surface highlightR;  // the pressed row's strip
};

extern ListScreensGfx ListGfx;

bool LanguagePackExists();
void ShowLanguageList();
void ChangeLanguage();
void ShowExceptionList();
void AddException();
void DeleteException();
// A tap on a list item: the confirm box for it (states 4 and 5).
void ListItemChosen(LPCWSTR text);
// The exceptions list's header button: where it is, drawn, and tapped (the browser opens for a
// program to add).
bool InExceptionHeaderButton(int x, int y);
void DrawExceptionHeader(int x);
void ExceptionHeaderTapped();
