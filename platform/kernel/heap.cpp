// One heap, the process's: blocks from the C allocator.
#include "platform/kernel/heap.h"

#include <cstdlib>
#include <cstring>

namespace {

int g_process_heap;  // its address names the heap

bool Known(HANDLE heap) { return heap == &g_process_heap; }

}  // namespace

HANDLE GetProcessHeap() { return &g_process_heap; }

LPVOID HeapAlloc(HANDLE heap, DWORD flags, size_t bytes) {
  // A handle other than the process heap's gets null, the same answer as when memory runs out.
  if (!Known(heap)) return nullptr;
  // Zero bytes are raised to one because malloc(0) may return null, which callers would read as a
  // failure.
  return (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, bytes ? bytes : 1)
                                    : std::malloc(bytes ? bytes : 1);
}

LPVOID HeapReAlloc(HANDLE heap, DWORD, LPVOID block, size_t bytes) {
  if (!Known(heap) || !block) return nullptr;
  // Asking realloc for zero bytes could free the block, so one byte is the least. On failure the
  // old block stays valid and still belongs to the caller.
  return std::realloc(block, bytes ? bytes : 1);
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (!Known(heap)) return FALSE;
  std::free(block);
  return TRUE;
}
