// The message cache: the newest unread SMS, MMS or e-mail of a message store, kept for the lock
// screen's prompt under the settings key (`SMS`, `MMS`, or `Message` for an e-mail account), and
// opening or marking read the message a cache holds. Each action logs on to the message stores,
// works on every store of the name and logs off.
#pragma once

#include "platform/platform.h"

enum class MessageAction { Cache = 0, Open = 1, MarkRead = 2 };

constexpr DWORD CachedTextChars = 254;  // sender and subject as the cache keeps them

// The cache key of a store's kind: "Software\Tolvane\Varnel\SMS", "...\MMS" or "...\Message".
const WCHAR* MessageCacheKey(const WCHAR* store_name);

// Returns the log-on's result (0 when the stores were reached).
HRESULT MessageStoreAction(const WCHAR* store_name, MessageAction action);
void CacheNewestMessage(const WCHAR* store_name);
