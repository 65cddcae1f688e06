// Pocket Outlook: the application object (CoCreateInstance of CLSID_Application with
// IID_IPOutlookApp2), its log-on and the items it holds by oid. phoned keeps the store.
#pragma once

#include <atomic>
#include <memory>

#include "platform/database/database.h"
#include "platform/imaging/com.h"

extern const CLSID CLSID_Application;
extern const IID IID_IPOutlookApp2;
extern const IID IID_IContact;

#define PIMPR_FILEAS ((CEPROPID)0x101F001F)
#define PIMPR_PICTURE ((CEPROPID)0x00FF0064)  // a stream (OpenProperty)
#define PIMPR_MOBILE_TELEPHONE_NUMBER ((CEPROPID)0x4011001F)
#define PIMPR_EMAIL1_ADDRESS ((CEPROPID)0x4083001F)

// FindMatchingContact: what is compared with the text.
#define FMCF_FINDPHONE 0x00000001u
#define FMCF_FINDEMAIL 0x00000002u
#define FMCF_FINDFILEAS 0x00000004u

class IContact;
class IFolder;
class IPOutlookApp2;
namespace outlook {
struct ItemData;
IPOutlookApp2* NewApplication();  // for CoCreateInstance
}  // namespace outlook

// One item of the store; a contact today.
class IItem {
 public:
  HRESULT QueryInterface(REFIID iid, void** object);  // IID_IContact for a contact
  ULONG AddRef();
  ULONG Release();
  // The properties asked for, as one block of CEPROPVALs and their texts from `heap` (free it
  // with HeapFree). A property the item lacks has CEDB_PROPNOTFOUND in wFlags.
  HRESULT GetProps(const CEPROPID* ids, ULONG flags, WORD count, CEPROPVAL** values, ULONG* size,
                   HANDLE heap);
  // PIMPR_PICTURE: the picture's bytes; its Release frees them. E_FAIL when there is none.
  HRESULT OpenProperty(CEPROPID id, DWORD access, IStream** stream);
  // A folder's item (calendar.h): PIMPR_FOLDERNOTIFICATIONS, the changes the log-on window hears.
  HRESULT SetProps(ULONG flags, WORD count, CEPROPVAL* values);

 private:
  friend class IFolder;
  friend class IPOutlookApp2;
  friend HRESULT FindMatchingContact(IPOutlookApp2*, LPCWSTR, DWORD, IItem**, CEPROPID*);
  explicit IItem(std::shared_ptr<const outlook::ItemData> data) : data_(std::move(data)) {}
  ~IItem() = default;

  std::shared_ptr<const outlook::ItemData> data_;
  std::atomic<ULONG> references_{1};
};

class IPOutlookApp2 {
 public:
  // `window` hears of the store's changes. E_FAIL without a device.
  HRESULT Logon(LONG window);
  HRESULT Logoff();
  // E_INVALIDARG for an oid the store does not hold (or before Logon).
  HRESULT GetItemFromOidEx(CEOID oid, DWORD flags, IItem** item);
  // olFolderCalendar or olFolderTasks (calendar.h).
  HRESULT GetDefaultFolder(int folder, IFolder** result);
  ULONG AddRef();
  ULONG Release();

 private:
  friend IPOutlookApp2* outlook::NewApplication();
  friend HRESULT FindMatchingContact(IPOutlookApp2*, LPCWSTR, DWORD, IItem**, CEPROPID*);
  IPOutlookApp2() = default;
  ~IPOutlookApp2() = default;

  bool logged_on_ = false;
  LONG window_ = 0;  // the log-on window
  std::atomic<ULONG> references_{1};
};
