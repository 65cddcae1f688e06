#include "service/message_cache.h"

#include <vector>

#include "common/log.h"
#include "common/settings_store_values.h"
#include "service/registry_values.h"

namespace {

constexpr DWORD MaxEntryIdBytes = 1024;  // an entry id read back from the registry

constexpr const WCHAR* SmsCacheKey = u"Software\\Tolvane\\Varnel\\SMS";
constexpr const WCHAR* MmsCacheKey = u"Software\\Tolvane\\Varnel\\MMS";
constexpr const WCHAR* MailCacheKey = u"Software\\Tolvane\\Varnel\\Message";

// The contents table's columns, in this order.
enum Column { Sender, Subject, Delivered, Flags, Email, EntryId, ColumnCount };

// A text as the cache keeps it: at most CachedTextChars characters, never half a surrogate pair.
std::u16string Cut(const SPropValue& v) {
  if (PROP_TYPE(v.ulPropTag) != PT_UNICODE || !v.Value.lpszW) return u"";
  std::u16string text(v.Value.lpszW);
  if (text.size() <= CachedTextChars) return text;
  size_t keep = CachedTextChars;
  if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  return text.substr(0, keep);
}

LONG WriteString(HKEY key, const WCHAR* name, const std::u16string& text) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(WCHAR)));
}

bool Present(const SPropValue& v, ULONG tag) { return v.ulPropTag == tag; }

// The first unread message of the rows, newest first; false when there is none. A message is
// unread while its read flag is clear, whatever other flags it has (an MMS has attachments).
bool FindUnread(LPMAPITABLE table, LPSRowSet* found) {
  for (;;) {
    LPSRowSet rows = nullptr;
    if (FAILED(table->QueryRows(1, 0, &rows))) return false;
    if (rows->cRows == 0) {
      FreeProws(rows);
      return false;
    }
    const SPropValue* v = rows->aRow[0].lpProps;
    if (rows->aRow[0].cValues == ColumnCount && Present(v[Delivered], PR_MESSAGE_DELIVERY_TIME) &&
        Present(v[Flags], PR_MESSAGE_FLAGS) && !(v[Flags].Value.ul & MSGFLAG_READ)) {
      *found = rows;
      return true;
    }
    FreeProws(rows);
  }
}

bool MessageOpens(LPMAPIFOLDER folder, const SBinary& entry) {
  ULONG type = 0;
  LPUNKNOWN message = nullptr;
  if (FAILED(folder->OpenEntry(entry.cb, reinterpret_cast<LPENTRYID>(entry.lpb), nullptr, 0, &type,
                               &message)))
    return false;
  message->Release();
  return true;
}

// Writes the cached message's values under its kind's key.
void WriteCache(const WCHAR* cache_key, const WCHAR* store_name, LPMAPIFOLDER folder,
                const SPropValue* v) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, cache_key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return;
  if (cache_key == MailCacheKey) WriteString(key, u"Account", store_name);
  bool has_entry = Present(v[EntryId], PR_ENTRYID);
  if (!has_entry || MessageOpens(folder, v[EntryId].Value.bin)) {
    WriteString(key, u"Sender", Cut(v[Sender]));
    WriteString(key, u"Subject", Cut(v[Subject]));
    RegSetValueEx(key, u"Time", 0, REG_BINARY,
                  reinterpret_cast<const BYTE*>(&v[Delivered].Value.ft), sizeof(FILETIME));
    if (Present(v[Email], PR_SENDER_EMAIL_ADDRESS)) WriteString(key, u"Email", Cut(v[Email]));
    if (has_entry)
      RegSetValueEx(key, u"EntryID", 0, REG_BINARY, v[EntryId].Value.bin.lpb,
                    v[EntryId].Value.bin.cb);
  }
  RegFlushKey(key);
  RegCloseKey(key);
}

LPMAPIFOLDER OpenReceiveFolder(LPMDB store) {
  ULONG bytes = 0;
  LPENTRYID entry = nullptr;
  if (FAILED(store->GetReceiveFolder(nullptr, MAPI_UNICODE, &bytes, &entry, nullptr)))
    return nullptr;
  ULONG type = 0;
  LPUNKNOWN object = nullptr;
  HRESULT result = store->OpenEntry(bytes, entry, nullptr, 0, &type, &object);
  MAPIFreeBuffer(entry);
  if (FAILED(result)) return nullptr;
  if (type == MAPI_FOLDER) return static_cast<LPMAPIFOLDER>(object);
  object->Release();
  return nullptr;
}

LPMAPITABLE SortedContents(LPMAPIFOLDER folder) {
  LPMAPITABLE table = nullptr;
  if (FAILED(folder->GetContentsTable(MAPI_UNICODE, &table))) return nullptr;
  SizedSSortOrderSet(1, order) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
  SizedSPropTagArray(ColumnCount, columns) = {
      ColumnCount,
      {PR_SENDER_NAME, PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_FLAGS,
       PR_SENDER_EMAIL_ADDRESS, PR_ENTRYID}};
  if (FAILED(table->SortTable(reinterpret_cast<LPSSortOrderSet>(&order), 0)) ||
      FAILED(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0))) {
    table->Release();
    return nullptr;
  }
  return table;
}

void CacheNewestOf(LPMDB store, const WCHAR* store_name) {
  LPMAPIFOLDER folder = OpenReceiveFolder(store);
  if (!folder) return;
  LPMAPITABLE table = SortedContents(folder);
  if (table) {
    const WCHAR* cache_key = MessageCacheKey(store_name);
    RegDeleteKey(HKEY_CURRENT_USER, cache_key);
    LPSRowSet row = nullptr;
    if (FindUnread(table, &row)) {
      WriteCache(cache_key, store_name, folder, row->aRow[0].lpProps);
      FreeProws(row);
    }
    table->Release();
  }
  folder->Release();
}

// The cached message's entry id; empty when the cache has none (or one too long to be one).
std::vector<BYTE> CachedEntryId(const WCHAR* store_name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, MessageCacheKey(store_name), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return {};
  DWORD type = 0;
  DWORD bytes = 0;
  std::vector<BYTE> entry;
  if (RegQueryValueEx(key, u"EntryID", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
      type == REG_BINARY && bytes > 0 && bytes <= MaxEntryIdBytes) {
    entry.resize(bytes);
    if (RegQueryValueEx(key, u"EntryID", nullptr, &type, entry.data(), &bytes) != ERROR_SUCCESS)
      entry.clear();
  }
  RegCloseKey(key);
  return entry;
}

void DisplayCachedMessage(const WCHAR* store_name) {
  std::vector<BYTE> entry = CachedEntryId(store_name);
  if (entry.empty()) return;
  HRESULT result =
      MailDisplayMessage(reinterpret_cast<LPENTRYID>(entry.data()), ULONG(entry.size()));
  DebugLog(u"MailDisplayMessage %X", DWORD(result));
}

// Marks the message read: the read flag joins the flags it has.
void MarkCachedMessageRead(LPMDB store, const WCHAR* store_name) {
  std::vector<BYTE> entry = CachedEntryId(store_name);
  if (entry.empty()) return;
  ULONG type = 0;
  LPUNKNOWN object = nullptr;
  if (FAILED(store->OpenEntry(ULONG(entry.size()), reinterpret_cast<LPENTRYID>(entry.data()),
                              nullptr, MAPI_MODIFY, &type, &object)))
    return;
  if (type == MAPI_MESSAGE) {
    auto* message = static_cast<LPMESSAGE>(object);
    SizedSPropTagArray(1, tags) = {1, {PR_MESSAGE_FLAGS}};
    ULONG count = 0;
    LPSPropValue flags = nullptr;
    if (message->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &flags) == S_OK) {
      flags[0].Value.ul |= MSGFLAG_READ;
      message->SetProps(1, flags, nullptr);
    }
    MAPIFreeBuffer(flags);
  }
  object->Release();
}

void RunAction(LPMDB store, const WCHAR* store_name, MessageAction action) {
  switch (action) {
    case MessageAction::Cache:
      CacheNewestOf(store, store_name);
      break;
    case MessageAction::Open:
      DisplayCachedMessage(store_name);
      break;
    case MessageAction::MarkRead:
      MarkCachedMessageRead(store, store_name);
      break;
  }
}

// Every store of that exact display name.
void ForEachMessageStore(LPMAPISESSION session, const WCHAR* store_name, MessageAction action) {
  LPMAPITABLE table = nullptr;
  if (FAILED(session->GetMsgStoresTable(0, &table))) return;
  SizedSPropTagArray(2, columns) = {2, {PR_DISPLAY_NAME, PR_ENTRYID}};
  if (SUCCEEDED(table->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0))) {
    LPSRowSet rows = nullptr;
    while (SUCCEEDED(table->QueryRows(1, 0, &rows)) && rows->cRows == 1) {
      const SPropValue* v = rows->aRow[0].lpProps;
      LPMDB store = nullptr;
      if (Present(v[0], PR_DISPLAY_NAME) && Present(v[1], PR_ENTRYID) &&
          wcscmp(v[0].Value.lpszW, store_name) == 0 &&
          SUCCEEDED(session->OpenMsgStore(0, v[1].Value.bin.cb,
                                          reinterpret_cast<LPENTRYID>(v[1].Value.bin.lpb), nullptr,
                                          0, &store))) {
        RunAction(store, store_name, action);
        store->Release();
      }
      FreeProws(rows);
      rows = nullptr;
    }
    FreeProws(rows);
  }
  table->Release();
}

}  // namespace

const WCHAR* MessageCacheKey(const WCHAR* store_name) {
  if (wcscmp(store_name, u"SMS") == 0) return SmsCacheKey;
  if (wcscmp(store_name, u"MMS") == 0) return MmsCacheKey;
  return MailCacheKey;
}

HRESULT MessageStoreAction(const WCHAR* store_name, MessageAction action) {
  LPMAPISESSION session = nullptr;
  HRESULT result = MAPILogonEx(0, nullptr, nullptr, 0, &session);
  if (FAILED(result)) {
    DebugLog(u"MAPILogonEx %X", DWORD(result));
    return result;
  }
  ForEachMessageStore(session, store_name, action);
  session->Logoff(0, 0, 0);
  session->Release();
  return result;
}

void CacheNewestMessage(const WCHAR* store_name) {
  MessageStoreAction(store_name, MessageAction::Cache);
}
