// The Pocket Outlook application object and the items it hands out.
#include "platform/outlook/outlook.h"

#include <cstring>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/kernel/heap.h"
#include "platform/outlook/contacts.h"
#include "platform/outlook/item_data.h"

const CLSID CLSID_Application = {
    0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
const IID IID_IPOutlookApp2 = {
    0xAF7D0DC7, 0x3D35, 0x424B, {0xAA, 0x60, 0x27, 0xA3, 0x8B, 0x8B, 0x62, 0x9E}};
const IID IID_IContact = {
    0x7F804E40, 0x2010, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};

namespace outlook {

IPOutlookApp2* NewApplication() { return new IPOutlookApp2; }

// An empty text counts as missing, so GetProps reports CEDB_PROPNOTFOUND for it. An id that
// matches neither of the two fixed ones nor a number of the contact ends the same way.
std::optional<std::u16string> TextProperty(const ItemData& item, CEPROPID id) {
  const ipc::Contact& c = item.contact;
  std::u16string text;
  if (id == PIMPR_FILEAS) text = c.file_as;
  if (id == PIMPR_EMAIL1_ADDRESS) text = c.email;
  // There is no break, so if two numbers carry the same property the last one wins.
  for (const ipc::ContactNumber& n : c.numbers)
    if (n.property == id) text = n.number;
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace outlook

// ---- the application

HRESULT IPOutlookApp2::Logon(LONG window) {
  if (!ipc::Connected()) return E_FAIL;
  logged_on_ = true;
  window_ = window;
  return S_OK;
}

HRESULT IPOutlookApp2::Logoff() {
  logged_on_ = false;
  return S_OK;
}

HRESULT IPOutlookApp2::GetItemFromOidEx(CEOID oid, DWORD, IItem** item) {
  if (!item) return E_POINTER;
  *item = nullptr;
  if (!logged_on_) return E_FAIL;
  auto reply = ipc::Call<ipc::ContactRead>({oid});
  if (reply.error) return E_INVALIDARG;
  *item = new IItem(std::make_shared<outlook::ItemData>(outlook::ItemData{reply.contact}));
  return S_OK;
}

ULONG IPOutlookApp2::AddRef() { return ++references_; }

ULONG IPOutlookApp2::Release() {
  // The count is kept in a local because references_ is gone with the object after the delete.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// ---- items

HRESULT IItem::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The contact interface shares data_ with the item, so it stays usable after the item's last
  // Release.
  if (!IsEqualGUID(iid, IID_IContact)) return E_NOINTERFACE;
  *object = new IContact(data_);
  return S_OK;
}

ULONG IItem::AddRef() { return ++references_; }

ULONG IItem::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// The first pass over the ids measures, the second fills one block: the CEPROPVAL array, then the
// texts packed behind it. For two ids, one with the text "Ann" and one missing, needed is 2 *
// sizeof(CEPROPVAL) + 4 * sizeof(WCHAR), the terminator included. The entries point into the same
// block, so it must outlive every use of the texts.
HRESULT IItem::GetProps(const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** values,
                        ULONG* size, HANDLE heap) {
  if (!ids || !values || !size) return E_POINTER;
  std::vector<std::optional<std::u16string>> texts;
  size_t needed = size_t(count) * sizeof(CEPROPVAL);
  for (WORD i = 0; i < count; ++i) {
    texts.push_back(outlook::TextProperty(*data_, ids[i]));
    if (texts.back()) needed += (texts.back()->size() + 1) * sizeof(WCHAR);
  }
  // A block that is already large enough is reused, and *size then stays as the caller gave it.
  if (!*values || *size < needed) {
    if (!(flags & CEDB_ALLOWREALLOC)) return E_OUTOFMEMORY;
    if (!heap) heap = GetProcessHeap();
    // A failed HeapReAlloc leaves the old block valid, so *values and *size change only after the
    // check below. A block passed in must come from this same heap.
    void* block = *values ? HeapReAlloc(heap, 0, *values, needed) : HeapAlloc(heap, 0, needed);
    if (!block) return E_OUTOFMEMORY;
    *values = static_cast<CEPROPVAL*>(block);
    *size = ULONG(needed);
  }
  auto* text = reinterpret_cast<BYTE*>(*values) + size_t(count) * sizeof(CEPROPVAL);
  for (WORD i = 0; i < count; ++i) {
    CEPROPVAL& v = (*values)[i];
    // The block may hold old bytes, as HeapAlloc without flags does not zero it, so flags and
    // value are cleared first.
    v = CEPROPVAL{};
    v.propid = ids[i];
    if (!texts[i]) {
      v.wFlags = CEDB_PROPNOTFOUND;
      continue;
    }
    size_t bytes = (texts[i]->size() + 1) * sizeof(WCHAR);
    std::memcpy(text, texts[i]->c_str(), bytes);
    v.val.lpwstr = reinterpret_cast<LPWSTR>(text);
    text += bytes;
  }
  return S_OK;
}

HRESULT IItem::OpenProperty(CEPROPID id, DWORD, IStream** stream) {
  if (!stream) return E_POINTER;
  *stream = nullptr;
  // The size read with the item spares a call when there is no picture. The bytes are fetched only
  // now, so the call can still come back empty.
  if (id != PIMPR_PICTURE || data_->contact.picture_bytes == 0) return E_FAIL;
  auto reply = ipc::Call<ipc::ContactPicture>({data_->contact.oid});
  if (reply.error || reply.picture.empty()) return E_FAIL;
  HLOCAL block = LocalAlloc(LMEM_MOVEABLE, UINT(reply.picture.size()));
  if (!block) return E_OUTOFMEMORY;
  std::memcpy(LocalLock(block), reply.picture.data(), reply.picture.size());
  // TRUE hands the block to the stream, which frees it on its last Release. Only when no stream
  // was made is it still ours to free.
  HRESULT result = CreateStreamOnHGlobal(block, TRUE, stream);
  if (FAILED(result)) LocalFree(block);
  return result;
}
