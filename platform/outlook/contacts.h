// The contacts of Pocket Outlook: the contact interface of an item, and the search by phone
// number, e-mail address or file-as name.
#pragma once

#include <memory>

#include "platform/outlook/outlook.h"

// A phone number matches when its digits equal the contact number's, or when both have at least
// seven digits and the shorter is the end of the longer (a country code written or not). E-mail
// addresses and file-as names compare without case. S_OK and the item, with the property that
// matched; S_FALSE without a match; an error without a logged-on application.
HRESULT FindMatchingContact(IPOutlookApp2* app, LPCWSTR text, DWORD flags, IItem** item,
                            CEPROPID* property);

class IContact {
 public:
  // A copy of the text to free with SysFreeString.
  HRESULT get_FileAs(BSTR* text);
  HRESULT get_Oid(LONG* oid);
  ULONG AddRef();
  ULONG Release();

 private:
  friend class IItem;
  explicit IContact(std::shared_ptr<const outlook::ItemData> data) : data_(std::move(data)) {}
  ~IContact() = default;

  std::shared_ptr<const outlook::ItemData> data_;
  std::atomic<ULONG> references_{1};
};
