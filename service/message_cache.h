// The message cache: the newest SMS, MMS or e-mail for the lock screen's prompt, and opening or
// marking read the cached message. Nothing is cached until the message stores are read.
#pragma once

#include "platform/platform.h"

void CacheNewestMessage(const WCHAR* store);
void MessageStoreAction(const WCHAR* store, int action);  // 1 open, 2 mark read
