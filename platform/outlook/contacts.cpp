// Contacts: the search phoned runs over its store, and the contact interface of an item.
#include "platform/outlook/contacts.h"

#include "platform/ipc/client.h"
#include "platform/outlook/item_data.h"

// The search gives only an oid, so a second call reads the record that the new item keeps. The
// item starts with one reference, which belongs to the caller.
HRESULT FindMatchingContact(IPOutlookApp2* app, LPCWSTR text, DWORD flags, IItem** item,
                            CEPROPID* property) {
  if (!app || !text || !item) return E_POINTER;
  *item = nullptr;
  if (!app->logged_on_) return E_FAIL;
  auto found = ipc::Call<ipc::ContactFind>({text, flags});
  if (found.error) return E_FAIL;
  if (found.oid == 0) return S_FALSE;
  auto read = ipc::Call<ipc::ContactRead>({found.oid});
  if (read.error) return S_FALSE;  // gone meanwhile
  *item = new IItem(std::make_shared<outlook::ItemData>(outlook::ItemData{read.contact}));
  // Written only together with an item, so after S_FALSE or an error the caller's variable keeps
  // its old value.
  if (property) *property = found.property;
  return S_OK;
}

HRESULT IContact::get_FileAs(BSTR* text) {
  if (!text) return E_POINTER;
  *text = SysAllocString(data_->contact.file_as.c_str());
  // SysAllocString gives a zero-length string for an empty name, so null here means that memory
  // ran out.
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT IContact::get_Oid(LONG* oid) {
  if (!oid) return E_POINTER;
  *oid = LONG(data_->contact.oid);
  return S_OK;
}

ULONG IContact::AddRef() { return ++references_; }

ULONG IContact::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}
