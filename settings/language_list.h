// The two list screens: the language list (State_Language), whose choice installs a language
// from the language pack, and the exceptions list (State_Exception) of the programs during which
// the lock screen stays away.
#pragma once

#include "platform/platform.h"

bool LanguagePackExists();
void ShowLanguageList();
void ChangeLanguage();
void ShowExceptionList();
void AddException();
void DeleteException();
// A tap on a list item: the confirm box for it (states 4 and 5).
void ListItemChosen(LPCWSTR text);
// The exceptions list's header button: the browser opens for a program to add.
void ExceptionHeaderTapped();
