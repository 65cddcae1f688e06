/*
 * Keeps a separate last-error code for each thread, initially zero.
 */
#include "platform/base/types.h"

namespace {
thread_local DWORD g_last_error = 0;
}

DWORD GetLastError() { return g_last_error; }
void SetLastError(DWORD error) { g_last_error = error; }
