// CE MAPI: the device's message stores ("SMS", "MMS" and one an e-mail account), their receive
// folders, tables of rows of properties, and messages, as phoned keeps them; and the messaging
// program's view of one message. Our own declarations, of what the programs call.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/imaging/com.h"

typedef LONG SCODE;
typedef ULONG FLAGS;

// ---- property tags: a type in the low word, an id in the high word

#define PT_LONG 0x0003u
#define PT_ERROR 0x000Au
#define PT_BOOLEAN 0x000Bu
#define PT_UNICODE 0x001Fu
#define PT_SYSTIME 0x0040u
#define PT_BINARY 0x0102u
#define PROP_TAG(type, id) ((ULONG(id) << 16) | ULONG(type))
#define PROP_TYPE(tag) (ULONG(tag) & 0xFFFFu)
#define PROP_ID(tag) (ULONG(tag) >> 16)
#define CHANGE_PROP_TYPE(tag, type) ((ULONG(tag) & 0xFFFF0000u) | ULONG(type))

#define PR_ENTRYID PROP_TAG(PT_BINARY, 0x0FFF)
#define PR_DISPLAY_NAME PROP_TAG(PT_UNICODE, 0x3001)
#define PR_SUBJECT PROP_TAG(PT_UNICODE, 0x0037)
#define PR_SENDER_NAME PROP_TAG(PT_UNICODE, 0x0C1A)
#define PR_SENDER_EMAIL_ADDRESS PROP_TAG(PT_UNICODE, 0x0C1F)
#define PR_MESSAGE_DELIVERY_TIME PROP_TAG(PT_SYSTIME, 0x0E06)
#define PR_MESSAGE_FLAGS PROP_TAG(PT_LONG, 0x0E07)

// PR_MESSAGE_FLAGS
#define MSGFLAG_READ 0x00000001u
#define MSGFLAG_UNMODIFIED 0x00000002u
#define MSGFLAG_HASATTACH 0x00000010u

// ---- flags and results

#define MAPI_UNICODE 0x80000000u
#define MAPI_MODIFY 0x00000001u
#define MAPI_BEST_ACCESS 0x00000010u
#define TABLE_SORT_ASCEND 0x00000000u
#define TABLE_SORT_DESCEND 0x00000001u

// What OpenEntry opened.
#define MAPI_STORE 0x00000001u
#define MAPI_FOLDER 0x00000003u
#define MAPI_MESSAGE 0x00000005u

#define MAPI_E_NO_SUPPORT ((HRESULT)0x80040102L)
#define MAPI_E_NOT_FOUND ((HRESULT)0x8004010FL)
#define MAPI_E_LOGON_FAILED ((HRESULT)0x80040111L)
#define MAPI_E_END_OF_SESSION ((HRESULT)0x80040200L)
#define MAPI_E_INVALID_ENTRYID ((HRESULT)0x80040107L)
#define MAPI_E_NO_ACCESS ((HRESULT)0x80070005L)
#define MAPI_W_ERRORS_RETURNED ((HRESULT)0x00040380L)

// ---- values

struct ENTRYID {
  BYTE abFlags[4];
  BYTE ab[1];
};
typedef ENTRYID* LPENTRYID;

struct SBinary {
  ULONG cb;
  LPBYTE lpb;
};

union PropValueData {
  SHORT i;
  LONG l;
  ULONG ul;
  USHORT b;
  FILETIME ft;
  LPWSTR lpszW;
  SBinary bin;
  SCODE err;  // PT_ERROR: why the property is missing
};

struct SPropValue {
  ULONG ulPropTag;
  ULONG dwAlignPad;
  PropValueData Value;
};
typedef SPropValue* LPSPropValue;

struct SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  LPSPropValue lpProps;
};

struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};
typedef SRowSet* LPSRowSet;

struct SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
};
typedef SPropTagArray* LPSPropTagArray;
// A tag array of n tags, to pass as LPSPropTagArray.
#define SizedSPropTagArray(n, name) \
  struct _SPropTagArray_##name {    \
    ULONG cValues;                  \
    ULONG aulPropTag[n];            \
  } name

struct SSortOrder {
  ULONG ulPropTag;
  ULONG ulOrder;  // TABLE_SORT_*
};
struct SSortOrderSet {
  ULONG cSorts;
  ULONG cCategories;
  ULONG cExpanded;
  SSortOrder aSort[1];
};
typedef SSortOrderSet* LPSSortOrderSet;
#define SizedSSortOrderSet(n, name) \
  struct _SSortOrderSet_##name {    \
    ULONG cSorts;                   \
    ULONG cCategories;              \
    ULONG cExpanded;                \
    SSortOrder aSort[n];            \
  } name

struct SPropProblem {
  ULONG ulIndex;
  ULONG ulPropTag;
  SCODE scode;
};
struct SPropProblemArray {
  ULONG cProblem;
  SPropProblem aProblem[1];
};
typedef SPropProblemArray* LPSPropProblemArray;

// Frees what MAPI handed out (GetReceiveFolder's entry id, GetProps' values); null is allowed.
ULONG MAPIFreeBuffer(LPVOID buffer);
// Frees a row set and each row's values.
void FreeProws(LPSRowSet rows);

// ---- objects: counted references, freed at the last Release

class IUnknown {
 public:
  ULONG AddRef();
  ULONG Release();

 protected:
  IUnknown() = default;
  virtual ~IUnknown() = default;

 private:
  std::atomic<ULONG> references_{1};
};
typedef IUnknown* LPUNKNOWN;

class IMessage;
namespace mapi {
struct Table;
using EntryId = std::vector<BYTE>;
HRESULT OpenMessage(const EntryId& entry, ULONG flags, ULONG* object_type, LPUNKNOWN* object);
}  // namespace mapi

// Rows of properties: the columns chosen by SetColumns, in the order SortTable gives, read from
// the start by QueryRows. A column that a row lacks comes as PT_ERROR with MAPI_E_NOT_FOUND.
class IMAPITable : public IUnknown {
 public:
  HRESULT SetColumns(LPSPropTagArray columns, ULONG flags);
  HRESULT SortTable(LPSSortOrderSet order, ULONG flags);
  // Up to `count` rows from the cursor (none at the end); free them with FreeProws.
  HRESULT QueryRows(LONG count, ULONG flags, LPSRowSet* rows);

 private:
  friend class IMAPISession;
  friend class IMAPIFolder;
  explicit IMAPITable(mapi::Table* table) : table_(table) {}
  ~IMAPITable() override;

  mapi::Table* table_;
};
typedef IMAPITable* LPMAPITABLE;

// A message as it was when opened.
class IMessage : public IUnknown {
 public:
  // The values of the tags asked for, as one buffer for MAPIFreeBuffer; a property the message
  // lacks comes as PT_ERROR (and the result is MAPI_W_ERRORS_RETURNED).
  HRESULT GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* values);
  // Only PR_MESSAGE_FLAGS can be set; it is stored at once. MAPI_E_NO_ACCESS unless the message
  // was opened with MAPI_MODIFY or MAPI_BEST_ACCESS.
  HRESULT SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems);

 private:
  friend HRESULT mapi::OpenMessage(const mapi::EntryId&, ULONG, ULONG*, LPUNKNOWN*);
  IMessage() = default;

  mapi::EntryId entry_id_;
  bool writable_ = false;
  std::u16string sender_name_, sender_address_, subject_;
  uint64_t delivered_ = 0;
  uint32_t flags_ = 0;
};
typedef IMessage* LPMESSAGE;

// A store's receive folder.
class IMAPIFolder : public IUnknown {
 public:
  // Its messages: PR_ENTRYID, PR_SENDER_NAME, PR_SENDER_EMAIL_ADDRESS (when it has one),
  // PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_FLAGS.
  HRESULT GetContentsTable(ULONG flags, LPMAPITABLE* table);
  HRESULT OpenEntry(ULONG entry_bytes, LPENTRYID entry, const IID* iid, ULONG flags,
                    ULONG* object_type, LPUNKNOWN* object);

 private:
  friend class IMsgStore;
  explicit IMAPIFolder(mapi::EntryId store_id) : store_id_(std::move(store_id)) {}

  mapi::EntryId store_id_;
};
typedef IMAPIFolder* LPMAPIFOLDER;

class IMsgStore : public IUnknown {
 public:
  // The entry id of the folder that receives messages (one buffer for MAPIFreeBuffer). Every
  // class of message goes to the store's one receive folder.
  HRESULT GetReceiveFolder(LPWSTR message_class, ULONG flags, ULONG* entry_bytes, LPENTRYID* entry,
                           LPWSTR* explicit_class);
  // The receive folder (MAPI_FOLDER) or one of the store's messages (MAPI_MESSAGE).
  HRESULT OpenEntry(ULONG entry_bytes, LPENTRYID entry, const IID* iid, ULONG flags,
                    ULONG* object_type, LPUNKNOWN* object);

 private:
  friend class IMAPISession;
  IMsgStore(mapi::EntryId store_id, mapi::EntryId folder_id)
      : store_id_(std::move(store_id)), folder_id_(std::move(folder_id)) {}

  mapi::EntryId store_id_;
  mapi::EntryId folder_id_;
};
typedef IMsgStore* LPMDB;

class IMAPISession : public IUnknown {
 public:
  // A row a store: PR_DISPLAY_NAME, PR_ENTRYID.
  HRESULT GetMsgStoresTable(ULONG flags, LPMAPITABLE* table);
  HRESULT OpenMsgStore(ULONG_PTR window, ULONG entry_bytes, LPENTRYID entry, const IID* iid,
                       ULONG flags, LPMDB* store);
  // Objects opened before stay usable; the session opens nothing more.
  HRESULT Logoff(ULONG_PTR window, ULONG flags, ULONG reserved);

 private:
  friend HRESULT MAPILogonEx(ULONG_PTR, LPWSTR, LPWSTR, FLAGS, IMAPISession**);
  IMAPISession() = default;

  std::atomic<bool> logged_on_{true};
};
typedef IMAPISession* LPMAPISESSION;

// A session on the device's stores (no profiles, no password); MAPI_E_LOGON_FAILED when phoned
// cannot open them.
HRESULT MAPILogonEx(ULONG_PTR window, LPWSTR profile, LPWSTR password, FLAGS flags,
                    LPMAPISESSION* session);

// The messaging program shows the message (the user reads it there).
HRESULT MailDisplayMessage(LPENTRYID entry, ULONG entry_bytes);
