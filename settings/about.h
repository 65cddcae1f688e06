// The About page's texts and addresses. The addresses are built in: nothing from outside decides
// what the page opens.
#pragma once

#include "platform/platform.h"

constexpr const WCHAR* kVersionText = u"varnel v2.42";
constexpr const WCHAR* kMakerWebPage = u"https://tolvane.example/varnel";
constexpr const WCHAR* kDonationPage = u"https://tolvane.example/varnel/donate";
constexpr const WCHAR* kCreditText = u"Varnel Settings v2.42 by Tolvane, tolvane.example/varnel";

void OpenProductWebPage();
void OpenDonationPage();
