// The settings program's words from lang.ini (English defaults built in) and the words that are
// drawn as prepared pictures: the switch faces, the choice words, the option captions, the
// confirm box's prompts and buttons and the bar words.
#pragma once

#include "common/langfile.h"
#include "graphics/surface.h"
#include "platform/platform.h"

// Each buffer is named after its key and holds the Part's maximum characters plus the zero.
struct LanguageWords {
  WCHAR s_OK[10], s_No[10], s_Yes[10];
  WCHAR s_Save[10], s_Default[60], s_Cancel[10];
  WCHAR s_Left[10], s_Center[10], s_Right[10];
  WCHAR s_EnterNewPw[60], s_ReenterPw[60], s_EnterOldPw[60], s_EnterWrongPw[60];
  WCHAR s_SleepPondle[60];
  WCHAR s_Start[10], s_In[10], s_Hour[10], s_Hours[10], s_Min[10], s_Mins[10];
  WCHAR s_ChangeTo[20], s_Delete[10];
  WCHAR m_Reminder[60];
  WCHAR s_On[60], s_Off[60];
  WCHAR s_Option[10];
  WCHAR s_Settings[60];
  WCHAR s_NoService[20], s_FlightMode[20];
  WCHAR s_FullScreen[60], s_Thumbnail[60], s_Framed[60];
  WCHAR s_Lock[60], s_Unlock[60];
  WCHAR s_Smallest[10], s_Smaller[10], s_Normal[10], s_Larger[10], s_Largest[10];
  WCHAR s_Glow[60], s_Float[60];
  WCHAR s_Active[60], s_DueToday[60];
  WCHAR s_Charging[60];
  WCHAR s_PondleBT[60];
  WCHAR s_OnlyLocked[60], s_Always[60];
  WCHAR s_BTOnly[60], s_Headset[60];
  WCHAR s_Vibrate[60], s_SoundOnly[60];
  WCHAR s_Donate[60];
  WCHAR s_SaveTheme[20], s_LoadTheme[20];
  WCHAR s_SavingTheme[60], s_LoadingTheme[60], s_InvalidTheme[60], s_CheckingTheme[60];
  WCHAR s_ThemeNotLoaded[60], s_ThemeNotSaved[60];
  // Read with the rows: the PIN delays and the list screens' titles.
  WCHAR s_Immediately[60], s_After1minute[60], s_After5minutes[60], s_After15minutes[60],
      s_After1hour[60], s_After4hours[60], s_After12hours[60];
  WCHAR s_ChangeLanguage[60], s_ExceptionHints[60];
};

extern LanguageWords Words;

constexpr int kChoiceKinds = 29;    // the kinds 3..28 have choice words
constexpr int kOptionCaptions = 9;  // "option 1" .. "option 8"

struct WordPictures {
  Surface on, off;                  // the PIN and path rows' faces
  Surface choice[kChoiceKinds][3];  // words of the values 1, 2, 3 of a choice kind
  Surface option[kOptionCaptions];
  Surface confirmPrompt[4];  // states 1 to 3: "Save", "Default", "Cancel"
  Surface confirmItem;       // states 4 and 5: "Change to ..." / "Delete ..."
  Surface confirmSuffix;     // ", OK?"
  Surface yes, no;
  Surface barSave, barDefault;
};

extern WordPictures WordPics;

// The words of a choice kind for the values 1, 2 and 3 (null where a value has none).
const WCHAR* ChoiceWord(int kind, int value);
// The list texts: alignment, text sizes and display modes by value.
const WCHAR* ListWord(int kind, int value);
const WCHAR* PinDelayWord(int index);

// Reads the words and the page titles and renders the words drawn as pictures.
void LoadLanguage();
// The PIN delay words and the list titles, from the open language file (null: English).
void ReadOptionWords(const LangFile& lang);
// The confirm box's prompt for state 4 or 5: "%s %s" of the verb and the item.
void RenderConfirmItem(LPCWSTR verb, LPCWSTR item);
