// COM apartments, object creation by class, memory blocks and memory streams.
#include "platform/imaging/com.h"

#include <cstdlib>
#include <cstring>

#include "platform/imaging/imaging.h"
#include "platform/outlook/outlook.h"

namespace {

// Stands in for the COM runtime with a per-thread counter, malloc and reference counts.
// CoCreateInstance checks the counter, then matches the class and interface against the two pairs
// it knows. Memory blocks carry their size in front of the bytes, and a stream is a counted view
// of such a block, so its size and contents come straight from that header.
thread_local int apartment_count = 0;

// A block is a size header followed by the bytes; the handle is the address of the bytes.
struct alignas(16) BlockHeader {
  // The alignment pads the header to 16 bytes, so the data starts 16 bytes after the address
  // malloc returned.
  size_t bytes;
};

BlockHeader* HeaderOf(HLOCAL block) {
  return reinterpret_cast<BlockHeader*>(static_cast<BYTE*>(block) - sizeof(BlockHeader));
}

size_t BlockSize(HLOCAL block) { return HeaderOf(block)->bytes; }

}  // namespace

BOOL IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

HRESULT CoInitializeEx(LPVOID, DWORD) { return apartment_count++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  // An unpaired call leaves the count at 0, so the next CoInitializeEx still returns S_OK.
  if (apartment_count > 0) --apartment_count;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPVOID outer, DWORD, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (apartment_count == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (IsEqualGUID(clsid, CLSID_Application)) {
    if (!IsEqualGUID(iid, IID_IPOutlookApp2)) return E_NOINTERFACE;
    *object = outlook::NewApplication();
    return S_OK;
  }
  if (!IsEqualGUID(clsid, CLSID_ImagingFactory)) return REGDB_E_CLASSNOTREG;
  if (!IsEqualGUID(iid, IID_IImagingFactory)) return E_NOINTERFACE;
  *object = &IImagingFactory::Instance();
  // The factory is one shared object, so each successful request for it yields the same pointer.
  return S_OK;
}

BSTR SysAllocString(const WCHAR* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  // The extra element holds the terminator, which the copy below takes along.
  auto* copy = static_cast<BSTR>(std::malloc((n + 1) * sizeof(WCHAR)));
  if (copy) std::memcpy(copy, text, (n + 1) * sizeof(WCHAR));
  return copy;
}

void SysFreeString(BSTR text) { std::free(text); }

HLOCAL LocalAlloc(UINT flags, UINT bytes) {
  void* memory = std::malloc(sizeof(BlockHeader) + bytes);
  if (!memory) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto* header = static_cast<BlockHeader*>(memory);
  header->bytes = bytes;
  BYTE* data = reinterpret_cast<BYTE*>(header + 1);
  // Zeroing is the one flag acted on; fixed and moveable blocks are made alike.
  if (flags & LMEM_ZEROINIT) std::memset(data, 0, bytes);
  return data;
}

LPVOID LocalLock(HLOCAL block) { return block; }

BOOL LocalUnlock(HLOCAL) { return FALSE; }  // as on the device: FALSE once the block is unlocked

HLOCAL LocalFree(HLOCAL block) {
  // malloc returned the header's address, so that is what must be freed, not the handle.
  if (block) std::free(HeaderOf(block));
  return nullptr;
}

IStream::~IStream() {
  if (free_on_release_) LocalFree(block_);
}

HRESULT IStream::Stat(STATSTG* stat, DWORD) {
  if (!stat) return E_POINTER;
  stat->cbSize.QuadPart = BlockSize(block_);
  return S_OK;
}

ULONG IStream::AddRef() { return ++references_; }

ULONG IStream::Release() {
  // The new count is kept in a local because the member is gone once the object deletes itself.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// The span points into the block and does not keep it alive; callers that outlast the stream must
// copy.
std::span<const BYTE> IStream::Bytes() const {
  return {static_cast<const BYTE*>(block_), BlockSize(block_)};
}

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL free_on_release, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  if (!block) return E_INVALIDARG;
  *stream = new IStream(block, free_on_release);
  return S_OK;
}

// Ownership stays as it was: a block made with free_on_release still goes with the stream's last
// Release.
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block) {
  if (!stream || !block) return E_INVALIDARG;
  *block = stream->Block();
  return S_OK;
}
