// Vector glyphs of the theme. Each draws in the current source colour, centred on (cx, cy),
// fitting a square of side s (base units).
#pragma once

#include <cairo.h>

namespace theme {

// Zero leaves the handset on its back; positive values turn it clockwise, so the -0.75 of the
// answer knob tilts it about 43 degrees the other way.
void HandsetIcon(cairo_t* cr, double cx, double cy, double s, double turn);  // turn in radians
// Apart from HandsetIcon, a glyph that strokes leaves its line settings in cr, so set your own
// before stroking after one.
void EnvelopeIcon(cairo_t* cr, double cx, double cy, double s);
void BubbleIcon(cairo_t* cr, double cx, double cy, double s);
void PictureIcon(cairo_t* cr, double cx, double cy, double s);
void VoicemailIcon(cairo_t* cr, double cx, double cy, double s);
void BellIcon(cairo_t* cr, double cx, double cy, double s);
void CheckboxIcon(cairo_t* cr, double cx, double cy, double s);
void PersonIcon(cairo_t* cr, double cx, double cy, double s);
void ChatIcon(cairo_t* cr, double cx, double cy, double s);
void AirplaneIcon(cairo_t* cr, double cx, double cy, double s);
void NoteIcon(cairo_t* cr, double cx, double cy, double s);
void BluetoothIcon(cairo_t* cr, double cx, double cy, double s);
void WifiIcon(cairo_t* cr, double cx, double cy, double s);
void HeadsetIcon(cairo_t* cr, double cx, double cy, double s);
// muted swaps the sound waves for a cross; the cone stays where it is.
void SpeakerIcon(cairo_t* cr, double cx, double cy, double s, bool muted);
void VibrateIcon(cairo_t* cr, double cx, double cy, double s);
void DataArrowsIcon(cairo_t* cr, double cx, double cy, double s);
void PowerIcon(cairo_t* cr, double cx, double cy, double s);
void PlayIcon(cairo_t* cr, double cx, double cy, double s);
// Passed as a function pointer to the music panel's RoundButton, so its parameters must stay the
// same.
void PauseIcon(cairo_t* cr, double cx, double cy, double s);
// false gives the mirror image about cx.
void SkipIcon(cairo_t* cr, double cx, double cy, double s, bool forward);
void FolderIcon(cairo_t* cr, double cx, double cy, double s);
void BackspaceIcon(cairo_t* cr, double cx, double cy, double s);
void AsteriskIcon(cairo_t* cr, double cx, double cy, double s);
void BoltIcon(cairo_t* cr, double cx, double cy, double s);
void RepeatIcon(cairo_t* cr, double cx, double cy, double s);
void MenuIcon(cairo_t* cr, double cx, double cy, double s);
// plus chooses between zooming in and zooming out; without it the lens shows a minus.
void MagnifierIcon(cairo_t* cr, double cx, double cy, double s, bool plus);
void MissedArrowIcon(cairo_t* cr, double cx, double cy, double s);  // a call that came in
void DivertIcon(cairo_t* cr, double cx, double cy, double s);
// direction is a factor on the width, not just a sign, so values between give a flatter chevron.
void ChevronIcon(cairo_t* cr, double cx, double cy, double s,
                 double direction);  // +1 right, -1 left
void PlusIcon(cairo_t* cr, double cx, double cy, double s);
void MinusIcon(cairo_t* cr, double cx, double cy, double s);
void CrossIcon(cairo_t* cr, double cx, double cy, double s);
void BackArrowIcon(cairo_t* cr, double cx, double cy, double s);

}  // namespace theme
