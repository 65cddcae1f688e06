// The browse state shared by every screen of the browser, and what starts and ends browsing: a
// pending request applied with its opening slide, the running timers, and the close (the closing
// slide, then the window minimised while the program stays).
#pragma once

#include "browser/program.h"
#include "graphics/surface.h"

struct BrowserState {
  BrowseMode Mode = BrowseMode::Grid;
  bool ListBrowsing = false;   // a sound, theme or program request: the list pen handlers
  bool RequestPending = true;  // a request taken in and not yet applied (the command line at start)
  bool PenDown = false;        // the pen is down on content that scrolls or pans
  bool Closing = false;        // a close was asked; arrow keys no longer scroll the grid
  bool KeyScroll = false;      // the grid was scrolled by an arrow key
  DWORD LastKeyTime = 0;       // tick of the current key press's first key-down, 0 with none
  Surface OpeningPicture;      // the screen as it was when browsing started: the slides' picture
};

extern BrowserState Browser;

// Timer 1032: applies a pending request and arms the running timers.
void StartBrowsing();
// Flag 0 ends the program's ties (the exit path); flag 1 plays the closing slide and minimises.
void CloseBrowser(int flag);
// The close on the next timer message.
void BeginClose();
void SetAllTimer();
void KillAllTimer();
// Everything a request or a close leaves behind that a new request must not find: menus, popups,
// presses and the chosen entry.
void ClearChoiceState();
