// The CE property database as the phone keeps its call log in it: mounting a volume, opening a
// database in a sort order and reading its records' properties. Items of the Pocket Outlook
// store use the same property values (CEPROPVAL).
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/time.h"

typedef DWORD CEOID;
typedef CEOID* PCEOID;
typedef DWORD CEPROPID;
typedef CEPROPID* PCEPROPID;

// A property id: the property's number in the high word, its type in the low word.
#define TypeFromPropID(id) LOWORD(id)
#define CEVT_I2 2
#define CEVT_I4 3
#define CEVT_R8 5
#define CEVT_BOOL 11
#define CEVT_UI2 18
#define CEVT_UI4 19
#define CEVT_LPWSTR 31
#define CEVT_FILETIME 64
#define CEVT_BLOB 65

struct CEBLOB {
  DWORD dwCount;
  LPBYTE lpb;
};

union CEVALUNION {
  SHORT iVal;
  USHORT uiVal;
  LONG lVal;
  ULONG ulVal;
  FILETIME filetime;
  LPWSTR lpwstr;
  CEBLOB blob;
  BOOL boolVal;
  double dblVal;
};

#define CEDB_PROPNOTFOUND 0x0100  // wFlags: the record has no such property
struct CEPROPVAL {
  CEPROPID propid;
  WORD wLenData;
  WORD wFlags;
  CEVALUNION val;
};

struct CEGUID {
  DWORD Data1, Data2, Data3, Data4;
};
typedef CEGUID* PCEGUID;

struct CEVOLUMEOPTIONS {
  WORD wVersion;
  DWORD cbBufferPool;
  DWORD dwAutoShrinkPercent;
  DWORD dwFlushInterval;
  DWORD cMaxNotifyChanges;
  DWORD dwDefaultTimeout;
  DWORD dwFlags;
};

#define CEDB_SORT_DESCENDING 0x00000001u
#define CEDB_MAXSORTPROP 3
struct SORTORDERSPECEX {
  WORD wVersion;  // 2
  WORD wNumProps;
  WORD wKeyFlags;
  WORD wReserved;
  CEPROPID rgPropID[CEDB_MAXSORTPROP];
  DWORD rgdwFlags[CEDB_MAXSORTPROP];
};

struct CENOTIFYREQUEST;

#define CEDB_AUTOINCREMENT 0x00000001u  // each read moves on to the next record
#define CEDB_ALLOWREALLOC 0x00000001u   // the read may allocate or grow the buffer

// A volume by file name; the guid names it afterwards. Only OPEN_EXISTING: the phone's volumes
// are there or not.
BOOL CeMountDBVolEx(PCEGUID volume, LPWSTR name, CEVOLUMEOPTIONS* options, DWORD flags);
BOOL CeUnmountDBVol(PCEGUID volume);
// A handle to close with CloseHandle; INVALID_HANDLE_VALUE (GetLastError tells why) for a name
// the volume does not hold. Records come in the sort order's first key.
HANDLE CeOpenDatabaseInSession(HANDLE session, PCEGUID volume, PCEOID oid, LPWSTR name,
                               SORTORDERSPECEX* sort, DWORD flags, CENOTIFYREQUEST* request);
// The current record's properties (all of them when `ids` is null; *count says how many) into
// *buffer: the CEPROPVALs, then their strings. With CEDB_ALLOWREALLOC the buffer is allocated or
// grown from `heap` (the process heap when null). The record's oid, or 0 with ERROR_NO_MORE_ITEMS
// past the last.
CEOID CeReadRecordPropsEx(HANDLE database, DWORD flags, LPWORD count, CEPROPID* ids, LPBYTE* buffer,
                          LPDWORD size, HANDLE heap);
