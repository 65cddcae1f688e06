/*
 * Finds the phone program's incoming-call windows by class and title and puts them out of sight
 * while a call rings, and writes the caller's name to the settings key from the contacts or from a
 * cached copy of the SIM phone book. HideIncomingCallWindows starts a search that
 * IncomingSearchStep continues one pass at a time by rearming a timer, so the calling thread does
 * not block for the whole search. The window handles found live in IncomingCall and are reused by
 * later steps. The SIM cache is separate: it is filled by LoadSimPhonebook, refreshed by
 * SimPhonebookCallback and guarded by its own mutex.
 */
#include "service/incoming_call.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "common/log.h"
#include "common/protocol.h"
#include "common/settings_store_values.h"
#include "service/appointments.h"
#include "service/registry_values.h"
#include "service/settings.h"
#include "service/shell.h"
#include "service/startup.h"
#include "service/state_notify.h"
#include "service/telephony.h"
#include "service/timers.h"
#include "service/window_proc.h"

IncomingCallState IncomingCall;

namespace {

constexpr const WCHAR* NotificationKey = u"ControlPanel\\Notifications\\Phone";
constexpr DWORD SoftkeyBarStyle = 0x20000000;
constexpr DWORD SearchLimitMs = 9000;
constexpr DWORD SearchStepMs = 100;
constexpr DWORD SkinSearchStepMs = 200;
constexpr int MinSuffixChars = 7;  // fewer matching characters could be anyone's number
constexpr int ShortestLookup = 3;
constexpr DWORD SimReadLimit = 1000;  // entries looked at, however large the SIM says it is
constexpr int ClassChars = 64;

// The incoming dialog's titles in the languages of the phone.
constexpr const WCHAR* KnownIncomingTitles[] = {
    u"Phone - Incoming...",
    u"Phone - Incoming",
    u"電話 - 來電...",
    u"電話 - 來電",
    u"電話 - 撥入電話...",
    u"电话 - 拨入...",
    u"电话 - 拨入",
    u"Téléphone - Entrant...",
    u"Téléphone - Appel entrant...",
    u"Téléphone - Appel entrant",
    u"Telefon - Eingehender Anruf...",
    u"Telefon - Eingehend...",
    u"Telefon - Eingehender Anruf",
    u"Eingehender Anruf",
    u"Telefoon - inkomend...",
    u"Telefoon - inkomend",
    u"Telefone - A receber...",
    u"Telefone - A receber",
    u"Telefon - Příchozí...",
    u"Telefon - Příchozí",
    u"Τηλέφωνο - Εισερχόμενη...",
    u"Τηλέφωνο - Εισερχόμενη",
    u"電話 - 着信中...",
    u"電話 - 着信中",
    u"전화 - 받는 중...",
    u"전화 - 받는 중",
    u"Telefon - Indgående...",
    u"Telefon - Indgående",
    u"Telefono - In entrata...",
    u"Telefono - In entrata",
    u"Telefono - In arrivo...",
    u"Telefono - In arrivo",
    u"Telefon — przychodzące...",
    u"Telefon — przychodzące",
    u"Telefone - Entrada...",
    u"Telefone - Entrada",
    u"Телефон - входящий звонок...",
    u"Телефон - входящий вызов",
    u"Telefon - inkommande...",
    u"Telefon - inkommande",
    u"Teléfono: recibiendo...",
    u"Teléfono: recibiendo",
    u"Telefon - innkommende...",
    u"Telefon - innkommende",
    u"Telefon - Gelen Arama...",
    u"Telefon - Gelen Arama",
    u"Teléfono: llamada entrante...",
    u"Teléfono: llamada entrante",
    u"Telefon - bejövő",
};

std::mutex g_sim_lock;  // the SIM's thread reloads the cache while the UI thread reads it
std::vector<SimCacheEntry> g_sim_cache;

// The zeroed buffer turns a failed GetClassName into an empty name, which matches no prefix used
// here.
bool ClassBegins(HWND window, const WCHAR* prefix) {
  WCHAR name[ClassChars] = {};
  GetClassName(window, name, ClassChars);
  return _wcsnicmp(name, prefix, wcslen(prefix)) == 0;
}

// A window without a title gives an empty string; FindIncomingSkin relies on that to pick the
// untitled dialog.
std::u16string TitleOf(HWND window) {
  WCHAR title[PhoneTitleChars] = {};
  GetWindowText(window, title, PhoneTitleChars);
  return title;
}

// Looks at direct children only. A null prefix accepts any child, so the call then asks whether
// the window has children at all.
bool HasChild(HWND window, const WCHAR* class_prefix) {
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (!class_prefix || ClassBegins(child, class_prefix)) return true;
  return false;
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

// The first top-level window that `test` accepts.
template <class Test>
HWND FirstWindow(Test test) {
  // The lambda given to EnumWindows must be captureless to serve as a callback, so the test and
  // the result travel through this struct by way of the LPARAM. Returning FALSE ends the walk at
  // the first match.
  struct Search {
    Test* test;
    HWND found;
  } search{&test, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) {
        auto* s = reinterpret_cast<Search*>(context);
        if (!(*s->test)(window)) return TRUE;
        s->found = window;
        return FALSE;
      },
      LPARAM(&search));
  return search.found;
}

// A "Dialog" whose title begins with `prefix`, case ignored.
HWND DialogTitled(const std::u16string& prefix) {
  return FirstWindow([&](HWND w) {
    return ClassBegins(w, u"Dialog") &&
           _wcsnicmp(TitleOf(w).c_str(), prefix.c_str(), prefix.size()) == 0;
  });
}

// Saves the title both in memory and in the registry, so that the next search can find the dialog
// by its exact title at the first attempt.
void RememberIncomingText(const WCHAR* text) {
  wcsncpy(Settings.IncomingText, text, SettingPathChars - 1);
  Settings.IncomingText[SettingPathChars - 1] = 0;
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingText", Settings.IncomingText);
  DebugLog(u"IncomingTEXT: %s", Settings.IncomingText);
}

HWND FoundIncoming(HWND dialog) {
  SubclassIncomingWindow(dialog);
  return dialog;
}

void WriteIncomingName(const WCHAR* name) {
  WriteTextValue(HKEY_CURRENT_USER, SettingsKeyPath, u"IncomingName", name);
}

// Fills `out` with at most SimCacheEntries entries. If the status cannot be read it stays empty;
// an index that cannot be read is skipped. With 40 used of 250, the loop runs past the gaps until
// 40 entries are collected or index 250 is done.
void ReadSimEntries(std::vector<SimCacheEntry>* out) {
  DWORD used = 0, total = 0;
  if (FAILED(SimGetPhonebookStatus(IncomingCall.Sim, SIM_PBSTORAGE_SIM, &used, &total))) return;
  // The used entries may sit anywhere in 1..total.
  DWORD wanted = std::min<DWORD>(used, SimCacheEntries);
  for (DWORD index = 1; index <= std::min(total, SimReadLimit) && out->size() < wanted; ++index) {
    SIMPHONEBOOKENTRY entry{};
    entry.cbSize = sizeof entry;
    if (FAILED(SimReadPhonebookEntry(IncomingCall.Sim, SIM_PBSTORAGE_SIM, index, &entry))) continue;
    // Zeroed first, because wcsncpy adds no terminator when the text fills its 29 characters.
    SimCacheEntry kept{};
    wcsncpy(kept.Number, entry.lpszAddress, SimTextChars - 1);
    wcsncpy(kept.Name, entry.lpszText, SimTextChars - 1);
    out->push_back(kept);
  }
}

// Needs both the dialog and its soft-key bar in IncomingCall. The bar is shrunk to nothing in the
// corner, while the dialog goes to the bottom of the window order without being activated and is
// then hidden.
void HideIncomingFromSight() {
  MoveWindow(IncomingCall.IncomingMenuWindow, -1, -1, 0, 0, FALSE);
  SetWindowPos(IncomingCall.IncomingCallWindow, HWND_BOTTOM, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(IncomingCall.IncomingCallWindow, SW_HIDE);
  DebugLog(u"hidden incoming");
}

}  // namespace

// Keeps the part of the notification's name before the first colon, or before the first space if
// there is no colon: "Phone - Incoming..." gives "Phone", "Teléfono: llamada entrante" gives
// "Teléfono". The window searches use this as their title prefix, so it has to be read before
// them.
void ReadPhoneTitle() {
  WCHAR name[PhoneTitleChars];
  if (!ReadTextValue(HKEY_CURRENT_USER, NotificationKey, u"Default", name, PhoneTitleChars))
    name[0] = 0;
  WCHAR* cut = wcschr(name, u':');
  if (!cut) cut = wcschr(name, u' ');
  if (cut) *cut = 0;
  wcscpy(IncomingCall.PhoneTitle, name);
  DebugLog(u"PT (%s)", IncomingCall.PhoneTitle);
  FindPhoneWindow();
}

// The title prefix is compared with case, and the caller-id child tells this window from other
// dialogs that share the prefix. With an empty PhoneTitle the prefix fits any title, and the child
// alone decides. The stored handle is overwritten even when nothing is found.
int FindPhoneWindow() {
  const std::u16string title = IncomingCall.PhoneTitle;
  HWND found = FirstWindow([&](HWND w) {
    return ClassBegins(w, u"Dialog") && TitleOf(w).compare(0, title.size(), title) == 0 &&
           HasChild(w, u"MS_PHONE_CALLERIDINFO");
  });
  if (!found) {
    HWND phonex = FindWindow(u"Dialog", u"PhonEx");
    if (phonex && HasChild(phonex, nullptr)) found = phonex;
  }
  IncomingCall.PhoneCallWindow = found;
  return found ? 1 : 0;
}

// The placeholder keeps the setting from staying empty, so FindIncomingCallWindow does not come
// back here each time.
void ReadDefaultIncomingText() {
  if (!ReadTextValue(HKEY_CURRENT_USER, NotificationKey, u"Default", Settings.IncomingText,
                     SettingPathChars) ||
      !Settings.IncomingText[0])
    wcscpy(Settings.IncomingText, u"Nothing");
}

// Tries the remembered title first, then any dialog beginning with the phone title, as in "Phone
// -" or "Teléfono: ". A prefix match stores the dialog's full title, which makes the exact test
// succeed next time.
HWND FindIncomingByText() {
  if (HWND exact = FindWindow(u"Dialog", Settings.IncomingText)) {
    RememberIncomingText(Settings.IncomingText);
    return FoundIncoming(exact);
  }
  for (const WCHAR* form : {u"%s -", u"%s: "}) {
    WCHAR prefix[PhoneTitleChars + 4];
    _snwprintf(prefix, PhoneTitleChars + 4, form, IncomingCall.PhoneTitle);
    if (HWND dialog = DialogTitled(prefix)) {
      RememberIncomingText(TitleOf(dialog).c_str());
      return FoundIncoming(dialog);
    }
  }
  return nullptr;
}

// Fallback for when neither the remembered title nor the phone title's prefix led to a dialog. The
// remembered text is tried as it is and with "..." added, before the known titles.
HWND FindIncomingDialog() {
  WCHAR dotted[SettingPathChars + 3];
  _snwprintf(dotted, SettingPathChars + 3, u"%s...", Settings.IncomingText);
  std::vector<const WCHAR*> titles = {Settings.IncomingText, dotted};
  titles.insert(titles.end(), std::begin(KnownIncomingTitles), std::end(KnownIncomingTitles));
  for (const WCHAR* title : titles) {
    HWND dialog = FindWindow(u"Dialog", title);
    if (!dialog) continue;
    std::u16string found = title;  // `title` may be the setting that is rewritten
    RememberIncomingText(found.c_str());
    return FoundIncoming(dialog);
  }
  return nullptr;
}

// The process id ties the bar to this dialog, since other programs can have windows of the same
// class. When no bar fits, IncomingMenuWindow is left as it was, and IncomingSearchStep tries
// again.
void FindIncomingMenuWorker(HWND dialog) {
  DWORD pid = ProcessOf(dialog);
  HWND bar = FirstWindow([&](HWND w) {
    return ClassBegins(w, u"menu_worker") && ProcessOf(w) == pid &&
           (GetWindowLong(w, GWL_EXSTYLE) & SoftkeyBarStyle) != 0;
  });
  if (!bar) return;
  IncomingCall.IncomingMenuWindow = bar;
  DebugLog(u"Found Incoming menu_worker %0X", WindowNumber(bar));
}

void FindIncomingSkin() {
  if (IncomingCall.SkinWindow || IncomingCall.SkinSearchGivenUp || !IncomingCall.IncomingCallWindow)
    return;
  DWORD pid = ProcessOf(IncomingCall.IncomingCallWindow);
  // A skin candidate is a dialog of the same process without children. An untitled one is
  // preferred; only if there is none does a second walk accept a title beginning with the phone
  // title.
  auto candidate = [&](HWND w) {
    return ProcessOf(w) == pid && ClassBegins(w, u"Dialog") && !HasChild(w, nullptr);
  };
  const std::u16string title = IncomingCall.PhoneTitle;
  HWND skin = FirstWindow([&](HWND w) { return candidate(w) && TitleOf(w).empty(); });
  if (!skin)
    skin = FirstWindow(
        [&](HWND w) { return candidate(w) && TitleOf(w).compare(0, title.size(), title) == 0; });
  if (!skin) return;
  DebugLog(u"found skin %0X", WindowNumber(skin));
  SubclassIncomingSkin(skin);
}

void SubclassIncomingSkin(HWND window) {
  // Subclassed twice, the saved procedure would be our own and the window's messages would loop.
  if (window == IncomingCall.SkinWindow && IncomingCall.SkinPreviousProc) return;
  // A zero return is taken as failure and nothing is recorded, so a later FindIncomingSkin can try
  // again.
  LONG_PTR previous = SetWindowLong(window, GWL_WNDPROC, LONG_PTR(IncomingWndProc));
  if (!previous) {
    DebugLog(u"Incoming Skin SC fail:%d", GetLastError());
    return;
  }
  IncomingCall.SkinWindow = window;
  IncomingCall.SkinPreviousProc = previous;
  DebugLog(u"Incoming Skin SC OK");
}

// While a call rings, erase and timer messages are swallowed and used to hide the window again, so
// the phone program cannot bring its skin back through them. All other messages, and these two
// when nothing rings, go to the saved procedure.
LRESULT IncomingWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (Telephony.Ringing && message == WM_ERASEBKGND) {
    ShowWindow(window, SW_HIDE);
    DebugLog(u"Incoming WM_EBG (%0X) Ignored", WindowNumber(window));
    return 1;
  }
  if (Telephony.Ringing && message == WM_TIMER) {
    HWND bar = SHFindMenuBar(window);
    ShowWindow(window, SW_HIDE);
    if (bar) ShowWindow(bar, SW_HIDE);
    // Hiding the windows may hand the foreground to another one, so the lock screen is put in
    // front afterwards.
    if (HWND lock_screen = FindLockScreen()) SetForegroundWindow(lock_screen);
    DebugLog(u"Incoming WM_TMR Ignored MB=%0x", WindowNumber(bar));
    return 0;
  }
  return CallWindowProc(reinterpret_cast<WNDPROC>(IncomingCall.SkinPreviousProc), window, message,
                        wparam, lparam);
}

void FindIncomingCallWindow() {
  if (!Settings.IncomingText[0]) ReadDefaultIncomingText();
  HWND dialog = FindIncomingByText();
  if (!dialog) dialog = FindIncomingDialog();
  IncomingCall.IncomingCallWindow = dialog;
  if (dialog && StateNotify.PhoneSkin) FindIncomingSkin();
  DebugLog(u"Incoming Wnd %0X", WindowNumber(dialog));
}

void HideIncomingCallWindows() {
  IncomingCall.SearchStart = GetTickCount();
  IncomingCall.SearchSaidSkin = IncomingCall.SearchSaidFinding = false;
  // A handle kept from an earlier call may belong to a destroyed dialog. Its bar is dropped along
  // with it, so that both are searched for anew.
  if (IncomingCall.IncomingCallWindow && !IsWindow(IncomingCall.IncomingCallWindow))
    IncomingCall.IncomingCallWindow = IncomingCall.IncomingMenuWindow = nullptr;
  IncomingSearchStep();
}

// One pass of the search. It ends by not rearming the timer: when ringing stops, when the bar is
// found and the windows are hidden, or when the time is up.
void IncomingSearchStep() {
  if (!Telephony.Ringing) return;
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x100
  // gives 512 ms.
  const bool over = GetTickCount() - IncomingCall.SearchStart >= SearchLimitMs;
  if (!IncomingCall.IncomingCallWindow) {
    HWND dialog = FindIncomingByText();
    IncomingCall.IncomingCallWindow = dialog ? dialog : FindIncomingDialog();
    if (!IncomingCall.IncomingCallWindow) {
      if (!over) StartServiceTimer(ServiceTimer::IncomingSearch, SearchStepMs);
      return;
    }
  }
  // Comes before the bar search because finding the bar ends the passes, and the skin would then
  // get no attempt.
  if (StateNotify.PhoneSkin) {
    if (!IncomingCall.SearchSaidSkin) DebugLog(u"Phone is skin");
    IncomingCall.SearchSaidSkin = true;
    FindIncomingSkin();
  }
  if (!IncomingCall.IncomingMenuWindow) {
    if (!IncomingCall.SearchSaidFinding) DebugLog(u"Finding incoming menu_worker...");
    IncomingCall.SearchSaidFinding = true;
    FindIncomingMenuWorker(IncomingCall.IncomingCallWindow);
  }
  if (IncomingCall.IncomingMenuWindow) {
    HideIncomingFromSight();
  } else if (over) {
    DebugLog(u"Incoming no menu_worker!");
    // While this is set, FindIncomingSkin returns at once.
    IncomingCall.SkinSearchGivenUp = true;
  } else {
    StartServiceTimer(ServiceTimer::IncomingSearch,
                      IncomingCall.SkinWindow ? SkinSearchStepMs : SearchStepMs);
  }
}

// The procedure is put back only if the window still exists, but both fields are cleared in either
// case, so that a new skin can be subclassed.
void RestoreIncomingCallWindow() {
  if (!IncomingCall.SkinWindow || !IncomingCall.SkinPreviousProc) return;
  if (IsWindow(IncomingCall.SkinWindow))
    SetWindowLong(IncomingCall.SkinWindow, GWL_WNDPROC, IncomingCall.SkinPreviousProc);
  IncomingCall.SkinWindow = nullptr;
  IncomingCall.SkinPreviousProc = 0;
}

// ---- the SIM phone book

void LoadSimPhonebook() {
  // The SIM is opened once and the handle kept; later calls, including those from the callback,
  // only read again. If opening fails, the cache is left unchanged.
  if (!IncomingCall.Sim && FAILED(SimInitialize(SIM_INIT_SIMCARD_NOTIFICATIONS,
                                                SimPhonebookCallback, 0, &IncomingCall.Sim))) {
    IncomingCall.Sim = nullptr;
    return;
  }
  // The slow SIM reading fills a local list without the lock; readers wait only for the swap. A
  // failed read swaps in an empty list.
  std::vector<SimCacheEntry> fresh;
  ReadSimEntries(&fresh);
  std::lock_guard<std::mutex> guard(g_sim_lock);
  g_sim_cache.swap(fresh);
}

// The old entries are dropped before reading, so a lookup during the reload finds no name rather
// than an outdated one. The inner block must release the lock first: LoadSimPhonebook takes it
// too, and std::mutex is not recursive.
void SimPhonebookCallback(DWORD notify_code, const void*, DWORD, DWORD) {
  if (notify_code != SIM_NOTIFY_PBE_STORED && notify_code != SIM_NOTIFY_PBE_DELETED) return;
  {
    std::lock_guard<std::mutex> guard(g_sim_lock);
    g_sim_cache.clear();
  }
  LoadSimPhonebook();
}

void CloseSim() {
  if (IncomingCall.Sim) SimDeinitialize(IncomingCall.Sim);
  IncomingCall.Sim = nullptr;
  std::lock_guard<std::mutex> guard(g_sim_lock);
  g_sim_cache.clear();
}

// `out` must have room for `capacity` entries; the return value says how many were filled.
int SimCacheSnapshot(SimCacheEntry* out, int capacity) {
  std::lock_guard<std::mutex> guard(g_sim_lock);
  int n = std::min(capacity, int(g_sim_cache.size()));
  std::copy(g_sim_cache.begin(), g_sim_cache.begin() + n, out);
  return n;
}

bool LookupSimName(const WCHAR* number) {
  if (!number || wcslen(number) < size_t(ShortestLookup)) return false;
  std::vector<SimCacheEntry> cache(SimCacheEntries);
  const SimCacheEntry* entries = cache.data();
  int count = SimCacheSnapshot(cache.data(), SimCacheEntries);
  const SimCacheEntry* found = nullptr;
  // The whole cache is checked for an exact match before suffixes are considered, so an earlier
  // entry that merely ends alike cannot win. Numbers of 3 to 6 characters can match only here,
  // because NumberSuffixMatch asks for at least 7.
  for (int i = 0; i < count && !found; ++i)
    if (wcscmp(entries[i].Number, number) == 0) found = &entries[i];
  for (int i = 0; i < count && !found; ++i)
    if (NumberSuffixMatch(entries[i].Number, number)) found = &entries[i];
  if (!found) return false;
  WriteIncomingName(found->Name);
  return true;
}

// The whole shorter number must equal the end of the longer one. "+15550123456" and "5550123456"
// match on all ten characters, but "05550123456" does not match the first, since its leading 0
// meets a 1.
bool NumberSuffixMatch(const WCHAR* a, const WCHAR* b) {
  size_t la = wcslen(a), lb = wcslen(b);
  size_t shorter = std::min(la, lb);
  if (la < 4 || shorter < size_t(MinSuffixChars)) return false;
  for (size_t i = 1; i <= shorter; ++i)
    if (a[la - i] != b[lb - i]) return false;
  return true;
}

// The contacts take precedence: once a contact is found the SIM is not asked, even if the contact
// yields no name. Without a match in either source, IncomingName keeps its previous value.
void LookupCallerName(HWND window, const WCHAR* number) {
  IItem* item = nullptr;
  if (SUCCEEDED(PoomLogon(window)) && Appointments.PoomApp &&
      FindMatchingContact(Appointments.PoomApp, number, FMCF_FINDPHONE, &item, nullptr) == S_OK) {
    IContact* contact = nullptr;
    BSTR name = nullptr;
    if (SUCCEEDED(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)))) {
      if (SUCCEEDED(contact->get_FileAs(&name)) && name) WriteIncomingName(name);
      // The string belongs to the caller and is freed here; SysFreeString accepts null, so a
      // failed get_FileAs needs no separate path.
      SysFreeString(name);
      contact->Release();
    }
    item->Release();
    return;
  }
  // No contact (or no Pocket Outlook): the SIM's names.
  LookupSimName(number);
}
