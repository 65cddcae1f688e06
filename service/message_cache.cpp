#include "service/message_cache.h"

// Stand-in: nothing cached until the message cache is built.
void CacheNewestMessage(const WCHAR*) {}

// Stand-in: no message opened or marked until the message cache is built.
void MessageStoreAction(const WCHAR*, int) {}
