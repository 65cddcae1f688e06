#include "service/message_cache.h"

void CacheNewestMessage(const WCHAR*) {}
void MessageStoreAction(const WCHAR*, int) {}
