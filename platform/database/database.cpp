// The property databases of the device: the call log is the one there is. A database handle
// holds the records read when it was opened, in its sort order, and a cursor.
#include "platform/database/database.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/ipc/client.h"
#include "platform/kernel/files.h"
#include "platform/kernel/heap.h"
#include "platform/kernel/objects.h"
#include "platform/telephony/call_log.h"

namespace {

constexpr CEGUID kCallLogVolume{0x434C4F47, 0, 0, 1};
constexpr CEOID kCallLogOid = 0x00010001;

// The type in the low word of `id` decides which one of `time`, `number` and `text` carries the
// value; the others keep their defaults.
struct Property {
  CEPROPID id;
  FILETIME time{};
  LONG number = 0;
  std::u16string text;
};
using Record = std::vector<Property>;

struct Database : kernel::Object {
  Database() : Object(kernel::Kind::Database) {}
  std::vector<Record> records;
  // Runs parallel to `records`: the same index means the same record, so any reordering must move
  // both.
  std::vector<CEOID> oids;
  size_t cursor = 0;
  bool auto_increment = false;
};

// Guards only `g_mounted`. An open handle has its own copy of the records and stays readable after
// the volume is unmounted.
std::mutex g_lock;
bool g_mounted = false;

// Comparing raw bytes works because CEGUID is four DWORDs with no padding between them.
bool SameGuid(const CEGUID* a, const CEGUID& b) { return a && std::memcmp(a, &b, sizeof b) == 0; }

FILETIME FileTime(uint64_t value) { return FILETIME{DWORD(value), DWORD(value >> 32)}; }

// An empty text is left out altogether, so a read reports it as CEDB_PROPNOTFOUND and a sort by it
// puts the record last.
void AddText(Record& r, CEPROPID id, const std::u16string& text) {
  if (!text.empty()) r.push_back(Property{id, {}, 0, text});
}

// The order of these additions is the order in which a read with null `ids` returns the
// properties.
Record RecordOf(const ipc::CallLogEntry& e) {
  Record r;
  r.push_back(Property{CALLLOG_PROP_START, FileTime(e.start), 0, {}});
  r.push_back(Property{CALLLOG_PROP_END, FileTime(e.end), 0, {}});
  r.push_back(Property{CALLLOG_PROP_FLAGS, {}, LONG(e.flags), {}});
  AddText(r, CALLLOG_PROP_NUMBER, e.number);
  AddText(r, CALLLOG_PROP_NAME, e.name);
  AddText(r, CALLLOG_PROP_NUMBER_TAG, e.number_tag);
  return r;
}

// The pointer leads into the record and is good only until that record is changed or moved.
const Property* Find(const Record& r, CEPROPID id) {
  for (const Property& p : r)
    if (p.id == id) return &p;
  return nullptr;
}

// Records without the key sort last, whatever the direction.
int Compare(const Property* a, const Property* b) {
  if (!a || !b) return a ? -1 : b ? 1 : 0;
  switch (TypeFromPropID(a->id)) {
    case CEVT_FILETIME: {
      uint64_t x = uint64_t(a->time.dwHighDateTime) << 32 | a->time.dwLowDateTime;
      uint64_t y = uint64_t(b->time.dwHighDateTime) << 32 | b->time.dwLowDateTime;
      return x < y ? -1 : x > y;
    }
    case CEVT_LPWSTR:
      // Ignores case, so "ANN" and "ann" tie and keep the order in which they were read, thanks to
      // the stable sort.
      return _wcsicmp(a->text.c_str(), b->text.c_str());
    default:
      return a->number < b->number ? -1 : a->number > b->number;
  }
}

void Sort(Database& db, const SORTORDERSPECEX* sort) {
  if (!sort || sort->wNumProps == 0) return;
  const CEPROPID key = sort->rgPropID[0];
  const bool descending = (sort->rgdwFlags[0] & CEDB_SORT_DESCENDING) != 0;
  // Sorts indices rather than records, so that one permutation can be applied to `records` and
  // `oids` alike. With order {2, 0, 1} the third record and its oid both come first.
  std::vector<size_t> order(db.records.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const Property* a = Find(db.records[x], key);
    const Property* b = Find(db.records[y], key);
    int c = Compare(a, b);
    // The direction is reversed only when both records have the key; reversing the other cases
    // would bring records without it to the front.
    return (a && b && descending) ? c > 0 : c < 0;
  });
  std::vector<Record> records;
  std::vector<CEOID> oids;
  for (size_t i : order) {
    records.push_back(db.records[i]);
    oids.push_back(db.oids[i]);
  }
  db.records = std::move(records);
  db.oids = std::move(oids);
}

// Counts the terminator: "Ann" takes 4 units, 8 bytes. A missing or non-text property counts 0, so
// the caller can add up every wanted id without checking its type.
size_t TextBytes(const Property* p) {
  return p && TypeFromPropID(p->id) == CEVT_LPWSTR ? (p->text.size() + 1) * sizeof(WCHAR) : 0;
}

// The block's layout: the values, then each text in turn.
void Fill(BYTE* block, const std::vector<CEPROPID>& ids, const Record& r) {
  // The block must already have the size CeReadRecordPropsEx worked out from the same ids and
  // record; this function only advances through it. The string pointers lead into the block
  // itself, so they last only until it is reused, moved or freed.
  auto* values = reinterpret_cast<CEPROPVAL*>(block);
  BYTE* text = block + ids.size() * sizeof(CEPROPVAL);
  for (size_t i = 0; i < ids.size(); ++i) {
    CEPROPVAL& v = values[i];
    // Clears the whole value first, so a property that is not found still has a zero value and a
    // null string pointer beside its flag.
    v = CEPROPVAL{};
    v.propid = ids[i];
    const Property* p = Find(r, ids[i]);
    if (!p) {
      v.wFlags = CEDB_PROPNOTFOUND;
      continue;
    }
    switch (TypeFromPropID(p->id)) {
      case CEVT_FILETIME:
        v.val.filetime = p->time;
        break;
      case CEVT_LPWSTR:
        std::memcpy(text, p->text.c_str(), TextBytes(p));
        v.val.lpwstr = reinterpret_cast<LPWSTR>(text);
        text += TextBytes(p);
        break;
      default:
        v.val.lVal = p->number;
    }
  }
}

bool ReserveBlock(DWORD flags, HANDLE heap, LPBYTE* buffer, LPDWORD size, size_t needed) {
  // A buffer that is large enough is used as it is, and `*size` keeps its capacity, not the bytes
  // filled. The caller's pointer and size change only after a successful allocation, so on failure
  // the old block is still the caller's.
  if (*buffer && *size >= needed) return true;
  if (!(flags & CEDB_ALLOWREALLOC) || needed > 0xFFFFFFFFu) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return false;
  }
  if (!heap) heap = GetProcessHeap();
  void* grown = *buffer ? HeapReAlloc(heap, 0, *buffer, needed) : HeapAlloc(heap, 0, needed);
  if (!grown) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  *buffer = static_cast<LPBYTE>(grown);
  *size = DWORD(needed);
  return true;
}

}  // namespace

BOOL CeMountDBVolEx(PCEGUID volume, LPWSTR name, CEVOLUMEOPTIONS*, DWORD flags) {
  if (!volume || !name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // One leading backslash is optional, so the volume is found with or without it.
  const WCHAR* bare = name[0] == u'\\' ? name + 1 : name;
  if (_wcsicmp(bare, CALLLOG_VOLUME) != 0 || flags != OPEN_EXISTING) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(g_lock);
  g_mounted = true;
  *volume = kCallLogVolume;
  return TRUE;
}

BOOL CeUnmountDBVol(PCEGUID volume) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Mounting sets a flag and does not count, so one unmount ends any number of mounts and a second
  // one fails.
  if (!g_mounted || !SameGuid(volume, kCallLogVolume)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_mounted = false;
  return TRUE;
}

HANDLE CeOpenDatabaseInSession(HANDLE, PCEGUID volume, PCEOID oid, LPWSTR name,
                               SORTORDERSPECEX* sort, DWORD flags, CENOTIFYREQUEST*) {
  {
    // The lock covers only this check and is released before the call log is requested, so a slow
    // reply does not hold up mounting or unmounting.
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_mounted || !SameGuid(volume, kCallLogVolume)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
  }
  if (!name || _wcsicmp(name, CALLLOG_DATABASE) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The whole log is fetched here, once; entries added later show up only in a handle opened
  // afterwards.
  auto reply = ipc::Call<ipc::CallLogRead>();
  if (reply.error) {
    SetLastError(reply.error);
    return INVALID_HANDLE_VALUE;
  }
  auto db = std::make_shared<Database>();
  for (size_t i = 0; i < reply.entries.size(); ++i) {
    db->records.push_back(RecordOf(reply.entries[i]));
    // Numbered by position in the reply, before sorting, so the first entry gets 0x00010002 in
    // every sort order. The database's own oid stays distinct, and no record gets 0, which a read
    // returns for failure.
    db->oids.push_back(kCallLogOid + 1 + CEOID(i));
  }
  // CEDB_AUTOINCREMENT has the same value as CEDB_ALLOWREALLOC; the first is meant for opening and
  // the second for reading.
  db->auto_increment = (flags & CEDB_AUTOINCREMENT) != 0;
  Sort(*db, sort);
  if (oid) *oid = kCallLogOid;
  return kernel::Insert(db);
}

CEOID CeReadRecordPropsEx(HANDLE handle, DWORD flags, LPWORD count, CEPROPID* ids, LPBYTE* buffer,
                          LPDWORD size, HANDLE heap) {
  auto db = kernel::LookupAs<Database>(handle, kernel::Kind::Database);
  if (!db || !count || !buffer || !size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (db->cursor >= db->records.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return 0;
  }
  const Record& record = db->records[db->cursor];
  std::vector<CEPROPID> wanted;
  // With `ids` given, `*count` is the length of that array on entry; with null, its value on entry
  // is ignored and it only receives the number of properties.
  if (ids) {
    wanted.assign(ids, ids + *count);
  } else {
    for (const Property& p : record) wanted.push_back(p.id);
  }
  // The size is added up before anything is written: with two wanted properties, one of them the
  // text "Ann", it is two CEPROPVALs plus 8 bytes.
  size_t needed = wanted.size() * sizeof(CEPROPVAL);
  for (CEPROPID id : wanted) needed += TextBytes(Find(record, id));
  // Returning here leaves the cursor where it was, so the caller can try the same record again
  // with a larger buffer.
  if (!ReserveBlock(flags, heap, buffer, size, needed)) return 0;
  Fill(*buffer, wanted, record);
  *count = WORD(wanted.size());
  CEOID oid = db->oids[db->cursor];
  // Moves on only after a successful read, and after the oid was taken from the old position.
  // Without the flag from opening, the next read returns this record again.
  if (db->auto_increment) ++db->cursor;
  return oid;
}
