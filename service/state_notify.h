// State notifications from the broker and the unread counters. Until the phone's state values are
// watched, the counters stay at what the service last stored.
#pragma once

#include "platform/platform.h"

extern bool PhoneSkin;

void RegisterStateNotifications();
void ReregisterSmsNotification();
void ReadUnreadCounters();
void ProbePhoneSkin();
