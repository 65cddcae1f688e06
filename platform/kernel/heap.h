// Heaps: the process heap, from which the Pocket Outlook and database calls hand out their
// property blocks.
#pragma once

#include "platform/base/types.h"

#define HEAP_ZERO_MEMORY 0x00000008u

HANDLE GetProcessHeap();
LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes);  // null when no memory is left
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, size_t bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
