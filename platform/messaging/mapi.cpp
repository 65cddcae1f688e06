// CE MAPI over phoned's message stores: a session, the stores table, each store's receive folder
// and its contents table, messages. Tables are read from phoned when they are made and sorted and
// read here.
#include "platform/messaging/mapi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <optional>

#include "platform/ipc/client.h"

namespace mapi {

// One property of a row.
struct Cell {
  // PROP_TYPE of this tag says which of the value fields below counts; the others stay at their
  // defaults. Text and Binary set the tag and the value together so that the two agree.
  ULONG tag = 0;
  LONG number = 0;      // PT_LONG
  uint64_t time = 0;    // PT_SYSTIME
  std::u16string text;  // PT_UNICODE
  EntryId binary;       // PT_BINARY
};
using Row = std::vector<Cell>;

// The rows behind one IMAPITable, which owns this object and deletes it. Each row keeps all its
// properties; `columns` only chooses what QueryRows copies out, so SetColumns can change the
// choice without asking phoned again.
struct Table {
  std::vector<Row> rows;
  // Empty until SetColumns is called, and rows read before then carry no values.
  std::vector<ULONG> columns;
  // Index of the next row for QueryRows. It stays within 0 to rows.size(): SortTable sets it to 0,
  // and QueryRows moves it by no more than the rows left.
  size_t cursor = 0;
};

namespace {

// Turns a request's error into an HRESULT. An invalid parameter is reported as a bad entry id, and
// a code without a case of its own becomes E_FAIL.
HRESULT FromDevice(uint32_t error) {
  if (error == 0) return S_OK;
  if (error == ERROR_NOT_FOUND) return MAPI_E_NOT_FOUND;
  if (error == ERROR_INVALID_PARAMETER) return MAPI_E_INVALID_ENTRYID;
  return E_FAIL;
}

Cell Text(ULONG tag, const std::u16string& text) { return Cell{.tag = tag, .text = text}; }
Cell Binary(ULONG tag, const EntryId& bytes) { return Cell{.tag = tag, .binary = bytes}; }

Row StoreRow(const ipc::MessageStore& store) {
  return {Text(PR_DISPLAY_NAME, store.name), Binary(PR_ENTRYID, store.entry_id)};
}

Row MessageRow(const ipc::Message& m) {
  Row row{Binary(PR_ENTRYID, m.entry_id), Text(PR_SENDER_NAME, m.sender_name)};
  // The address is left out when empty rather than stored as an empty string, so that Compare and
  // Values treat it as a missing property.
  if (!m.sender_address.empty()) row.push_back(Text(PR_SENDER_EMAIL_ADDRESS, m.sender_address));
  row.push_back(Text(PR_SUBJECT, m.subject));
  row.push_back(Cell{.tag = PR_MESSAGE_DELIVERY_TIME, .time = m.delivery_time});
  row.push_back(Cell{.tag = PR_MESSAGE_FLAGS, .number = LONG(m.flags)});
  return row;
}

// The whole tag has to match, type as well as id, so a property asked for under another type
// counts as missing.
const Cell* Find(const Row& row, ULONG tag) {
  for (const Cell& c : row)
    if (c.tag == tag) return &c;
  return nullptr;
}

EntryId Bytes(ULONG size, LPENTRYID entry) {
  if (!entry || size == 0) return {};
  const BYTE* p = reinterpret_cast<const BYTE*>(entry);
  return EntryId(p, p + size);
}

// Rounds up to a multiple of 8, so that each value placed after another in a buffer starts
// aligned: 0 stays 0, 1 gives 8, 13 gives 16.
size_t RoundUp(size_t n) { return (n + 7) & ~size_t(7); }

// The padded room a cell needs after the SPropValue array. Values sizes the buffer with it and
// Value advances by it, so both have to use this one function. "Hello" takes 6 characters with its
// terminator, 12 bytes, padded to 16; numbers and times take 0 because they fit in the SPropValue
// itself.
size_t DataBytes(const Cell& c) {
  switch (PROP_TYPE(c.tag)) {
    case PT_UNICODE:
      return RoundUp((c.text.size() + 1) * sizeof(WCHAR));
    case PT_BINARY:
      return RoundUp(c.binary.size());
    default:
      return 0;
  }
}

// The value of one column: the cell's, or PT_ERROR for a property the row lacks. Strings and
// bytes go to *data.
SPropValue Value(const Cell* c, ULONG column, BYTE** data) {
  SPropValue v{};
  if (!c || PROP_TYPE(column) != PROP_TYPE(c->tag)) {
    // Keeps the id and replaces only the type, so the caller can still tell which property is
    // missing: 0x0C1F001F becomes 0x0C1F000A.
    v.ulPropTag = CHANGE_PROP_TYPE(column, PT_ERROR);
    v.Value.err = MAPI_E_NOT_FOUND;
    return v;
  }
  v.ulPropTag = c->tag;
  switch (PROP_TYPE(c->tag)) {
    case PT_LONG:
      v.Value.l = c->number;
      break;
    case PT_SYSTIME:
      // FILETIME takes the low half first: a time of 0x0000000500000007 gives low 7 and high 5.
      v.Value.ft = FILETIME{DWORD(c->time), DWORD(c->time >> 32)};
      break;
    case PT_UNICODE:
      std::memcpy(*data, c->text.c_str(), (c->text.size() + 1) * sizeof(WCHAR));
      v.Value.lpszW = reinterpret_cast<LPWSTR>(*data);
      break;
    case PT_BINARY:
      // An empty vector may have a null data(), which memcpy does not allow even for a length of
      // 0.
      if (!c->binary.empty()) std::memcpy(*data, c->binary.data(), c->binary.size());
      v.Value.bin = SBinary{ULONG(c->binary.size()), *data};
      break;
  }
  *data += DataBytes(*c);
  return v;
}

// The row's values for the columns as one buffer; *missing counts the columns it lacks.
LPSPropValue Values(const Row& row, const std::vector<ULONG>& columns, ULONG* missing) {
  // Two passes: the first finds the cells and adds up the size, the second fills the buffer. The
  // array comes first and the strings and bytes follow it, so one MAPIFreeBuffer releases
  // everything and the values point into their own block.
  size_t bytes = RoundUp(columns.size() * sizeof(SPropValue));
  std::vector<const Cell*> cells;
  for (ULONG column : columns) {
    const Cell* c = Find(row, column);
    if (c && PROP_TYPE(column) != PROP_TYPE(c->tag)) c = nullptr;
    cells.push_back(c);
    if (c) bytes += DataBytes(*c);
  }
  // At least one byte is asked for, because calloc(1, 0) may return null, and null here has to
  // mean out of memory and not "no columns".
  auto* block = static_cast<BYTE*>(std::calloc(1, std::max<size_t>(bytes, 1)));
  if (!block) return nullptr;
  auto* values = reinterpret_cast<LPSPropValue>(block);
  BYTE* data = block + RoundUp(columns.size() * sizeof(SPropValue));
  *missing = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    values[i] = Value(cells[i], columns[i], &data);
    // A missing column still takes its place in the array, so values[i] answers columns[i]
    // throughout.
    if (!cells[i]) ++*missing;
  }
  return values;
}

std::vector<ULONG> Tags(LPSPropTagArray tags) {
  if (!tags) return {};
  return std::vector<ULONG>(tags->aulPropTag, tags->aulPropTag + tags->cValues);
}

// -1, 0 or 1 as a's property sorts before, with or after b's; a missing property sorts first, and
// entry ids do not sort.
int Compare(const Row& a, const Row& b, ULONG tag) {
  const Cell* x = Find(a, tag);
  const Cell* y = Find(b, tag);
  // With only a's property present this gives 1 - 0 = 1, so a goes after b; with both missing it
  // gives 0 and the next sort key decides.
  if (!x || !y) return int(bool(x)) - int(bool(y));
  // Compares instead of subtracting, since a difference of unsigned 64-bit times would wrap and
  // one of LONGs could overflow. Strings compare by code unit, so "Z" comes before "a".
  auto order = [](auto l, auto r) { return l < r ? -1 : r < l ? 1 : 0; };
  switch (PROP_TYPE(tag)) {
    case PT_LONG:
      return order(x->number, y->number);
    case PT_SYSTIME:
      return order(x->time, y->time);
    case PT_UNICODE:
      return order(x->text, y->text);
    default:
      return 0;
  }
}

// Looks the store up in a fresh list from phoned. A failed request and an unknown id both give
// nothing, and OpenMsgStore answers MAPI_E_NOT_FOUND for either.
std::optional<ipc::MessageStore> StoreOf(const EntryId& entry) {
  auto reply = ipc::Call<ipc::MessageStores>();
  if (reply.error) return std::nullopt;
  for (const ipc::MessageStore& s : reply.stores)
    if (s.entry_id == entry) return s;
  return std::nullopt;
}

}  // namespace

HRESULT OpenMessage(const EntryId& entry, ULONG flags, ULONG* object_type, LPUNKNOWN* object) {
  // Asks for the message before creating the object, so a failure leaves nothing to release. On
  // success the new object starts with one reference, which belongs to the caller.
  auto reply = ipc::Call<ipc::MessageGet>({entry});
  if (reply.error) return FromDevice(reply.error);
  auto* message = new IMessage;
  message->entry_id_ = entry;
  // Access is settled here once; SetProps later looks only at this flag.
  message->writable_ = (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
  message->sender_name_ = reply.message.sender_name;
  message->sender_address_ = reply.message.sender_address;
  message->subject_ = reply.message.subject;
  message->delivered_ = reply.message.delivery_time;
  message->flags_ = reply.message.flags;
  if (object_type) *object_type = MAPI_MESSAGE;
  *object = message;
  return S_OK;
}

}  // namespace mapi

// ---- buffers and references

ULONG MAPIFreeBuffer(LPVOID buffer) {
  // Has to stay the partner of the malloc and calloc calls that make the buffers in this file.
  std::free(buffer);
  return 0;
}

void FreeProws(LPSRowSet rows) {
  if (!rows) return;
  // Each row's values are a block of their own, so they go before the set that holds the pointers
  // to them.
  for (ULONG i = 0; i < rows->cRows; ++i) MAPIFreeBuffer(rows->aRow[i].lpProps);
  MAPIFreeBuffer(rows);
}

ULONG IUnknown::AddRef() { return ++references_; }

ULONG IUnknown::Release() {
  // The count is kept in a local because the member is gone after the delete. The decrement is
  // atomic, so just one caller sees 0.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// ---- tables

IMAPITable::~IMAPITable() { delete table_; }

HRESULT IMAPITable::SetColumns(LPSPropTagArray columns, ULONG) {
  if (!columns) return E_INVALIDARG;
  table_->columns = mapi::Tags(columns);
  return S_OK;
}

HRESULT IMAPITable::SortTable(LPSSortOrderSet order, ULONG) {
  // Grouping rows into categories is not offered, so a request for it is refused.
  if (!order || order->cCategories != 0) return E_INVALIDARG;
  std::vector<SSortOrder> keys(order->aSort, order->aSort + order->cSorts);
  std::vector<size_t> index(table_->rows.size());
  std::iota(index.begin(), index.end(), size_t(0));
  // Rows that tie keep their order, reversed with the first key's direction (newest first).
  bool descending = !keys.empty() && (keys[0].ulOrder & TABLE_SORT_DESCEND);
  // Sorts positions rather than rows. The position serves as the last key, so no two elements are
  // equal and std::sort, which is not stable by itself, gives a definite result. With a descending
  // first key, tied rows at 0 and 1 come out as 1, 0.
  std::sort(index.begin(), index.end(), [&](size_t a, size_t b) {
    for (const SSortOrder& k : keys) {
      int c = mapi::Compare(table_->rows[a], table_->rows[b], k.ulPropTag);
      if (c) return (k.ulOrder & TABLE_SORT_DESCEND) ? c > 0 : c < 0;
    }
    return descending ? a > b : a < b;
  });
  std::vector<mapi::Row> sorted;
  // Rows are moved out only now, when the comparisons that read them are over.
  for (size_t i : index) sorted.push_back(std::move(table_->rows[i]));
  table_->rows = std::move(sorted);
  table_->cursor = 0;
  return S_OK;
}

HRESULT IMAPITable::QueryRows(LONG count, ULONG, LPSRowSet* rows) {
  if (!rows || count <= 0) return E_INVALIDARG;
  // With 3 rows left, a count of 10 gives 3. At the end n is 0, and the caller gets an empty set
  // with S_OK.
  size_t n = std::min(size_t(count), table_->rows.size() - table_->cursor);
  auto* set = static_cast<LPSRowSet>(
      std::calloc(1, sizeof(SRowSet) + std::max<size_t>(n, 1) * sizeof(SRow)));
  if (!set) return E_OUTOFMEMORY;
  for (size_t i = 0; i < n; ++i) {
    ULONG missing = 0;
    const mapi::Row& row = table_->rows[table_->cursor + i];
    LPSPropValue values = mapi::Values(row, table_->columns, &missing);
    if (!values) {
      FreeProws(set);
      return E_OUTOFMEMORY;
    }
    set->aRow[i] = SRow{0, ULONG(table_->columns.size()), values};
    // Counts only the rows already filled, so FreeProws can release a half-built set when a later
    // row runs out of memory.
    set->cRows = ULONG(i + 1);
  }
  // The cursor moves once all rows are built, so a call that fails skips none.
  table_->cursor += n;
  *rows = set;
  return S_OK;
}

// ---- messages

HRESULT IMessage::GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* values) {
  if (!tags || !count || !values) return E_INVALIDARG;
  // Rebuilds a row from the kept fields so that messages and table rows share the rules for
  // missing properties. No request is made, so later changes on the device do not show.
  ipc::Message m{entry_id_, sender_name_, sender_address_, subject_, delivered_, flags_};
  ULONG missing = 0;
  *values = mapi::Values(mapi::MessageRow(m), mapi::Tags(tags), &missing);
  if (!*values) return E_OUTOFMEMORY;
  *count = tags->cValues;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT IMessage::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
  if (problems) *problems = nullptr;
  if (!values) return E_INVALIDARG;
  if (!writable_) return MAPI_E_NO_ACCESS;
  // Checks every tag before storing anything, so an unsupported property leaves the message
  // untouched.
  for (ULONG i = 0; i < count; ++i)
    if (values[i].ulPropTag != PR_MESSAGE_FLAGS) return MAPI_E_NO_SUPPORT;
  for (ULONG i = 0; i < count; ++i) {
    uint32_t flags = values[i].Value.ul;
    HRESULT result = mapi::FromDevice(ipc::Call<ipc::MessageSetFlags>({entry_id_, flags}).error);
    if (FAILED(result)) return result;
    // The kept copy follows only after phoned has accepted the flags, so GetProps does not report
    // a value that failed to be stored. If a later value fails, the earlier ones remain stored.
    flags_ = flags;
  }
  return S_OK;
}

// ---- folders and stores

HRESULT IMAPIFolder::GetContentsTable(ULONG, LPMAPITABLE* table) {
  if (!table) return E_INVALIDARG;
  auto reply = ipc::Call<ipc::MessageList>({store_id_});
  if (reply.error) return mapi::FromDevice(reply.error);
  auto* rows = new mapi::Table;
  // Copies the reply into rows, which the new IMAPITable then owns.
  for (const ipc::Message& m : reply.messages) rows->rows.push_back(mapi::MessageRow(m));
  *table = new IMAPITable(rows);
  return S_OK;
}

HRESULT IMAPIFolder::OpenEntry(ULONG entry_bytes, LPENTRYID entry, const IID*, ULONG flags,
                               ULONG* object_type, LPUNKNOWN* object) {
  if (!entry || !object) return E_INVALIDARG;
  return mapi::OpenMessage(mapi::Bytes(entry_bytes, entry), flags, object_type, object);
}

HRESULT IMsgStore::GetReceiveFolder(LPWSTR, ULONG, ULONG* entry_bytes, LPENTRYID* entry,
                                    LPWSTR* explicit_class) {
  if (!entry_bytes || !entry) return E_INVALIDARG;
  if (explicit_class) *explicit_class = nullptr;
  // The caller gets its own copy, which stays valid after the store is released.
  auto* copy = static_cast<BYTE*>(std::malloc(folder_id_.size()));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, folder_id_.data(), folder_id_.size());
  *entry_bytes = ULONG(folder_id_.size());
  *entry = reinterpret_cast<LPENTRYID>(copy);
  return S_OK;
}

HRESULT IMsgStore::OpenEntry(ULONG entry_bytes, LPENTRYID entry, const IID*, ULONG flags,
                             ULONG* object_type, LPUNKNOWN* object) {
  if (!entry || !object) return E_INVALIDARG;
  mapi::EntryId id = mapi::Bytes(entry_bytes, entry);
  // An id other than the receive folder's is taken for a message, and phoned decides whether it
  // exists.
  if (id != folder_id_) return mapi::OpenMessage(id, flags, object_type, object);
  if (object_type) *object_type = MAPI_FOLDER;
  *object = new IMAPIFolder(store_id_);
  return S_OK;
}

// ---- the session

HRESULT MAPILogonEx(ULONG_PTR, LPWSTR, LPWSTR, FLAGS, LPMAPISESSION* session) {
  if (!session) return E_INVALIDARG;
  *session = nullptr;
  // The reply's stores are not kept: the request only shows that they can be read. The session
  // asks again whenever it needs them.
  if (ipc::Call<ipc::MessageStores>().error) return MAPI_E_LOGON_FAILED;
  *session = new IMAPISession;
  return S_OK;
}

HRESULT IMAPISession::GetMsgStoresTable(ULONG, LPMAPITABLE* table) {
  if (!table) return E_INVALIDARG;
  if (!logged_on_) return MAPI_E_END_OF_SESSION;
  auto reply = ipc::Call<ipc::MessageStores>();
  if (reply.error) return mapi::FromDevice(reply.error);
  auto* rows = new mapi::Table;
  for (const ipc::MessageStore& s : reply.stores) rows->rows.push_back(mapi::StoreRow(s));
  *table = new IMAPITable(rows);
  return S_OK;
}

HRESULT IMAPISession::OpenMsgStore(ULONG_PTR, ULONG entry_bytes, LPENTRYID entry, const IID*, ULONG,
                                   LPMDB* store) {
  if (!entry || !store) return E_INVALIDARG;
  if (!logged_on_) return MAPI_E_END_OF_SESSION;
  std::optional<ipc::MessageStore> found = mapi::StoreOf(mapi::Bytes(entry_bytes, entry));
  if (!found) return MAPI_E_NOT_FOUND;
  *store = new IMsgStore(found->entry_id, found->folder_id);
  return S_OK;
}

HRESULT IMAPISession::Logoff(ULONG_PTR, ULONG, ULONG) {
  // Only this session's methods look at the flag, which is why stores, folders and messages
  // already handed out keep working.
  logged_on_ = false;
  return S_OK;
}

HRESULT MailDisplayMessage(LPENTRYID entry, ULONG entry_bytes) {
  if (!entry || entry_bytes == 0) return E_INVALIDARG;
  return mapi::FromDevice(ipc::Call<ipc::MessageDisplay>({mapi::Bytes(entry_bytes, entry)}).error);
}
