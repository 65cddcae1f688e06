// The pen logic of the main menu and the pages: what a pen-down hits, what the release does for
// each row kind, the held arrows' repeat, the confirm box of the bottom bar, and the slides of a
// page in from the menu and back.
#pragma once

#include "settings/pages.h"

enum ConfirmStateKind : BYTE {
  Confirm_None = 0,
  Confirm_Save = 1,
  Confirm_Default = 2,
  Confirm_Exit = 3,
  Confirm_Language = 4,
  Confirm_Exception = 5,
};

enum BarSlot : BYTE { Slot_Back = 0, Slot_Save = 1, Slot_Default = 2, Slot_Exit = 3 };

struct RowEditingState {
  BYTE ConfirmState;  // ConfirmStateKind
  bool confirmArmed;  // the pen went down in the confirming button
  bool cancelArmed;
  bool barPressed[4];
  RowRef pressedSwitch;
  bool switchHeld;
  int knobOffset;      // pixels the knob was dragged or has slid; 0 at rest
  bool repeatRan;      // a held arrow stepped during this press
  bool browserOpened;  // the release opened the browser: the row stays pressed for a second
  bool aboutLinkPressed;
  bool buttonRowPressed;
};

extern RowEditingState Editing;

// What a point on a row hits.
enum RowPart : BYTE {
  Part_None,
  Part_Switch,
  Part_Minus,
  Part_Plus,
  Part_Tap,
  Part_Link,
  Part_Button
};

// The first available, visible row of the current page under (x, y), with the part hit; -1 none.
int HitRow(int x, int y, RowPart* part);
// The top of row r of the current page on the screen.
int RowTop(int page, int r);
int RowHeightOf(int page, int r);
int PageContentHeight(int page);

void OnPenDownHitTest(int x, int y);
void CheckReleaseRow(int x, int y);
void CheckRelease(int x, int y);
bool RepeatPlusMinus();
void SlideInPage();
void SlideOutPage();

bool IsPressHeld();
bool IsRepeatDue();
bool HitMinusButton(int x, int y, int rowTop);
bool HitPlusButton(int x, int y, int rowTop);
bool IsNearPenDown(int x, int y, int tolerance);

// One step of a value row: the new value of `value` of kind `kind` (limits max and min) for the
// minus (plus false) or plus area; a held arrow's repeat moves a country code by 10.
int StepRowValue(int kind, int value, int max, int min, bool plus, bool repeat);
// The confirm box's action of the state, once its confirming button was released in itself.
void ConfirmAction();
