// The contacts family: the Pocket Outlook store's contacts (kept in pim.db), the search by
// number, e-mail address or file-as name, and `phone contact add`.
#include "phone/phoned/contacts.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>

#include "phone/phoned/device.h"
#include "phone/phoned/pim_store.h"
#include "phone/phoned/server.h"
#include "phone/phoned/trace.h"
#include "platform/base/strings.h"
#include "platform/outlook/outlook.h"

namespace families {
namespace {

constexpr size_t kMaxPictureBytes = 8u << 20;
constexpr size_t kMaxText = 1024;
// Below this many digits a number matches only an equal one, so a short code such as 911 does not
// match the tail of a longer number.
constexpr size_t kMinSuffixDigits = 7;

// Keeps ASCII digits only, so spaces, brackets, hyphens and a leading plus play no part in a
// comparison.
std::u16string Digits(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}

bool EndsWith(const std::u16string& text, const std::u16string& end) {
  // The size test comes first because the unsigned subtraction would wrap if `end` were the
  // longer.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Numbers match when their digits are equal or the shorter is the tail of the longer. "+1 425 555
// 0100" gives 14255550100 and "(425) 555-0100" gives 4255550100: 11 and 10 digits, and the first
// ends with the second, so they match.
bool SameNumber(const std::u16string& a, const std::u16string& b) {
  std::u16string x = Digits(a), y = Digits(b);
  // Without this, a text with no digits would equal the missing mobile number of a contact, both
  // being empty.
  if (x.empty() || y.empty()) return false;
  if (x == y) return true;
  if (std::min(x.size(), y.size()) < kMinSuffixDigits) return false;
  return x.size() > y.size() ? EndsWith(x, y) : EndsWith(y, x);
}

bool SameText(const std::u16string& a, const std::u16string& b) {
  // Ignores case. Testing `a` is enough, since an empty `b` cannot equal it.
  return !a.empty() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// The property of the first contact that matches, with the contact.
std::optional<std::pair<pim::Contact, uint32_t>> Find(const std::u16string& text, uint32_t flags) {
  // The order of pim::Contacts() decides between contacts; within one contact the phone is tried
  // before the e-mail address and the file-as name. Flags may be combined, and with none of the
  // three set nothing matches.
  for (const pim::Contact& c : pim::Contacts()) {
    if ((flags & FMCF_FINDPHONE) && SameNumber(text, c.mobile))
      return std::make_pair(c, uint32_t(PIMPR_MOBILE_TELEPHONE_NUMBER));
    if ((flags & FMCF_FINDEMAIL) && SameText(text, c.email))
      return std::make_pair(c, uint32_t(PIMPR_EMAIL1_ADDRESS));
    if ((flags & FMCF_FINDFILEAS) && SameText(text, c.file_as))
      return std::make_pair(c, uint32_t(PIMPR_FILEAS));
  }
  return std::nullopt;
}

ipc::Contact Wire(const pim::Contact& c) {
  ipc::Contact out;
  out.oid = c.oid;
  out.file_as = c.file_as;
  // A contact without a mobile number goes out with an empty list, not a blank entry.
  if (!c.mobile.empty()) out.numbers.push_back({PIMPR_MOBILE_TELEPHONE_NUMBER, c.mobile});
  out.email = c.email;
  out.picture_bytes = c.picture_bytes;
  return out;
}

ipc::ContactFind::Reply OnFind(server::Client&, const ipc::ContactFind::Args& in) {
  auto found = Find(in.text, in.flags);
  // A search that finds nothing sets no error.
  if (!found) return {};
  return {.oid = found->first.oid, .property = found->second};
}

ipc::ContactRead::Reply OnRead(server::Client&, const ipc::ContactRead::Args& in) {
  std::optional<pim::Contact> c = pim::FindContact(in.oid);
  if (!c) return {.error = ERROR_NOT_FOUND};
  return {.contact = Wire(*c)};
}

ipc::ContactPicture::Reply OnPicture(server::Client&, const ipc::ContactPicture::Args& in) {
  // Looked up first so that an unknown oid answers ERROR_NOT_FOUND instead of whatever the picture
  // lookup returns.
  if (!pim::FindContact(in.oid)) return {.error = ERROR_NOT_FOUND};
  return {.picture = pim::ContactPicture(in.oid)};
}

ipc::ContactAdd::Reply OnAdd(server::Client&, const ipc::ContactAdd::Args& in) {
  // Only the name is required. Text limits count UTF-16 units and are inclusive: 1024 pass, 1025
  // are refused.
  if (in.name.empty() || in.name.size() > kMaxText || in.number.size() > kMaxText ||
      in.email.size() > kMaxText || in.picture.size() > kMaxPictureBytes)
    return {.error = ERROR_INVALID_PARAMETER};
  // The oid is 0 here because AddContact returns the real one. The picture's size is kept in the
  // contact, where Wire reads it without loading the picture; the limit above keeps it within 32
  // bits.
  pim::Contact c{0, in.name, in.number, in.email, uint32_t(in.picture.size())};
  uint32_t oid = pim::AddContact(c, in.picture);
  if (!oid) return {.error = ERROR_WRITE_FAULT};
  trace::Write("contact", trace::Json()
                              .Num("oid", oid)
                              .WStr("name", in.name)
                              .WStr("number", in.number)
                              .Num("picture", int64_t(in.picture.size())));
  return {.oid = oid};
}

}  // namespace

// Opens the store before registering the handlers, which all use it; failure ends the process.
void InitContacts() {
  if (!pim::Open(device::Path("pim.db"))) {
    std::fprintf(stderr, "phoned: cannot open the phone's data %s\n",
                 device::Path("pim.db").c_str());
    std::exit(1);
  }
  server::Handle<ipc::ContactFind>(OnFind);
  server::Handle<ipc::ContactRead>(OnRead);
  server::Handle<ipc::ContactPicture>(OnPicture);
  server::Handle<ipc::ContactAdd>(OnAdd);
}

}  // namespace families

namespace contacts {

// Shares Find with the search request but passes only the phone flag, so the property is the
// mobile one and the fixed labels fit.
std::optional<Match> ByNumber(const std::u16string& number) {
  auto found = families::Find(number, FMCF_FINDPHONE);
  if (!found) return std::nullopt;
  return Match{found->first.oid, found->first.file_as, found->second, u"Mobile", u"m"};
}

}  // namespace contacts
