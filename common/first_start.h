// The two notices that the service and the settings program show when they find no settings key
// (the first start of the system), and the About page repeats.
#pragma once

#include "platform/base/types.h"

constexpr const WCHAR* FirstStartNotice =
    u"Varnel is freeware. It comes with its service Kestrin, its settings program and its browser; "
    u"you may use and pass it on freely, but not sell it.";
constexpr const WCHAR* FirstStartDisclaimer =
    u"Varnel changes how your device locks, wakes and handles calls. You use it at your own risk; "
    u"keep a way to reset the device at hand.";
constexpr const WCHAR* FirstStartDisclaimerCaption = u"DISCLAIMER";
