// The little of the COM runtime that in-process services stand on: GUIDs, the apartment calls,
// creating an object by its class, memory blocks and streams over them. Our own declarations.
#pragma once

#include <atomic>
#include <span>

#include "platform/base/types.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID CLSID;
typedef GUID IID;
typedef const GUID& REFGUID;
typedef const CLSID& REFCLSID;
typedef const IID& REFIID;

BOOL IsEqualGUID(REFGUID a, REFGUID b);

#define CLSCTX_INPROC_SERVER 0x1u
#define COINIT_MULTITHREADED 0x0u

#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)

// Per thread: S_OK the first time, S_FALSE when the thread already had it; each success is paired
// with a CoUninitialize. Objects made by CoCreateInstance do not depend on the count afterwards.
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize();
// The calling thread must have called CoInitializeEx. `outer` must be null (no aggregation).
HRESULT CoCreateInstance(REFCLSID clsid, LPVOID outer, DWORD context, REFIID iid, LPVOID* object);

// Automation strings: a copy of a text, freed with SysFreeString (which takes null too).
typedef WCHAR* BSTR;
BSTR SysAllocString(const WCHAR* text);
void SysFreeString(BSTR text);

// Memory blocks. Blocks never move, so a handle is also the block's address.
typedef HANDLE HLOCAL;
typedef HANDLE HGLOBAL;
#define LMEM_FIXED 0x0000u
#define LMEM_MOVEABLE 0x0002u
#define LMEM_ZEROINIT 0x0040u

HLOCAL LocalAlloc(UINT flags, UINT bytes);  // null with ERROR_NOT_ENOUGH_MEMORY
LPVOID LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
HLOCAL LocalFree(HLOCAL block);  // null on success

struct STATSTG {
  ULARGE_INTEGER cbSize;
};
#define STATFLAG_DEFAULT 0u
#define STATFLAG_NONAME 1u

// A stream over a memory block; its size is the block's size.
class IStream {
 public:
  HRESULT Stat(STATSTG* stat, DWORD flags);
  ULONG AddRef();
  ULONG Release();

  // The platform's own access to the contents.
  std::span<const BYTE> Bytes() const;
  HGLOBAL Block() const { return block_; }

 private:
  friend HRESULT CreateStreamOnHGlobal(HGLOBAL, BOOL, IStream**);
  IStream(HGLOBAL block, BOOL free_on_release) : block_(block), free_on_release_(free_on_release) {}
  ~IStream();

  HGLOBAL block_;
  BOOL free_on_release_;
  std::atomic<ULONG> references_{1};
};
typedef IStream* LPSTREAM;

// `block` must be a block from LocalAlloc; with `free_on_release` the last Release frees it.
HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL free_on_release, IStream** stream);
HRESULT GetHGlobalFromStream(IStream* stream, HGLOBAL* block);
