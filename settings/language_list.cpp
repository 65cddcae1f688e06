#include "settings/language_list.h"

#include <iterator>

#include "common/langfile.h"
#include "common/log.h"
#include "common/settings_store_values.h"
#include "graphics/text.h"
#include "settings/companions.h"
#include "settings/layout.h"
#include "settings/list_box.h"
#include "settings/motion.h"
#include "settings/program.h"
#include "settings/row_editing.h"
#include "settings/screens.h"
#include "settings/words.h"

namespace {

struct Language {
  const WCHAR* key;
  const WCHAR* name;  // shown when lang.ini has no l_<key>
};

constexpr Language kLanguages[] = {
    {u"Afrikaans", u"Afrikaans"},
    {u"Arabic", u"Arabic"},
    {u"Bulgarian", u"български език"},
    {u"Catalan", u"Català"},
    {u"ChineseSimplified", u"简体中文"},
    {u"ChineseTraditional", u"繁體中文"},
    {u"Croatian", u"Hrvatski"},
    {u"Czech", u"Čeština"},
    {u"Danish", u"Dansk"},
    {u"Dutch", u"Nederlands"},
    {u"English", u"English"},
    {u"Finnish", u"Suomi"},
    {u"French", u"Français"},
    {u"FYROM", u"FYROM"},
    {u"German", u"Deutsch"},
    {u"Greek", u"Ελληνικά"},
    {u"Hebrew", u"Hebrew"},
    {u"Hungarian", u"Magyar"},
    {u"Indonesian", u"Bahasa Indonesia"},
    {u"Italian", u"Italiano"},
    {u"Japanese", u"日本語"},
    {u"Korean", u"Korean"},
    {u"Lithuanian", u"Lietuvių kalba"},
    {u"Norwegian", u"Norsk"},
    {u"Persian", u"Persian"},
    {u"Polish", u"Polski"},
    {u"Portuguese", u"Português"},
    {u"PortugueseBR", u"Português BR"},
    {u"Romanian", u"Română"},
    {u"Russian", u"Русский"},
    {u"Serbian", u"Srpski jezik"},
    {u"Serbian Cyrilic", u"Српски језик"},
    {u"Slovak", u"Slovenčina"},
    {u"Slovenian", u"Slovenščina"},
    {u"Spanish", u"Español"},
    {u"Swedish", u"Svenska"},
    {u"Thai", u"Thai"},
    {u"Turkish", u"Türkçe"},
    {u"Ukrainian", u"Украї́нська"},
    {u"Vietnamese", u"Tiếng Việt"},
};

constexpr int kSlotChars = 130;

void InitList(int textX, const Surface* highlight) {
  int s = ResolutionShift;
  List.Init(&Display, Layout.W - (12 << s), 30 << s, Layout.topBarHeight, 16 << s, kWhiteText,
            kTextKey, textX, (16 << s) + (40 << s), Layout.W - (5 << s), Layout.W - (1 << s),
            highlight);
  List.SetGeometry(0, 56 << s, Layout.W, Layout.barTop);
  List.Clear();
}

void SetListScroll(int rows) {
  SetScrollRange(rows * List.rowHeight, Layout.H - Scaled(50), 0);
  Scroll.pullLimit = Layout.H / 4;
}

}  // namespace

bool LanguagePackExists() {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\VarnelLanguagePack.zip", Companions.ProgramFolder);
  return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

void ShowLanguageList() {
  InitList(Scaled(20), &Gfx.highlight);
  const LangFile lang = ReadLangFile();
  for (const Language& language : kLanguages) {
    WCHAR key[40], name[MAX_PATH];
    _snwprintf(key, std::size(key), u"l_%s=", language.key);
    ReadLangValue(lang, key, name, language.name, MAX_PATH);
    List.AddItem(language.key, name);
  }
  List.SetItemCount(int(std::size(kLanguages)));
  DrawPlainText(Gfx.listTitle, Display, Scaled(16), 700, kWhiteText, Words.s_ChangeLanguage, 0, 0,
                0, 0, kTextKey);
  Gfx.listHint.Release(false);
  SetListScroll(int(std::size(kLanguages)) + 1);
}

// Stand-in: installing the language from the pack comes with the language pack.
void ChangeLanguage() {
  WCHAR key[64] = {};
  List.GetSelectedKey(key, 64);
  DebugLog(u"ChangeLanguage %s", key);
  List.ClearSelection();
}

void ShowExceptionList() {
  InitList(Scaled(10), &Gfx.highlight);
  HKEY key = nullptr;
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, ExceptionsSubkey);
  int count = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    for (const SettingSlot& slot : ExceptionSlots) {
      WCHAR text[kSlotChars + 1] = {};
      DWORD bytes = kSlotChars * sizeof(WCHAR);
      if (RegQueryValueEx(key, slot.name, nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                          &bytes) != ERROR_SUCCESS ||
          text[0] == 0)
        continue;
      List.AddItem(text, text);
      ++count;
    }
    RegCloseKey(key);
  }
  List.SetItemCount(count);
  DrawPlainText(Gfx.listTitle, Display, Scaled(16), 700, kWhiteText, RowAt({Page_Advanced, 9}).label,
                0, 0, 0, 0, kTextKey);
  DrawPlainText(Gfx.listHint, Display, Scaled(12), 400, kWhiteText, Words.s_ExceptionHints, 0, 0, 0,
                0, kTextKey);
  SetListScroll(count + 1);
}

// Stand-in: adding the picked program to a slot comes with the exceptions list.
void AddException() {
  if (Program.SettingsScreen == State_Exception) ShowExceptionList();
}

// Stand-in: emptying the chosen slot comes with the exceptions list.
void DeleteException() {
  List.ClearSelection();
}

void ListItemChosen(LPCWSTR text) {
  bool language = Program.SettingsScreen == State_Language;
  RenderConfirmItem(language ? Words.s_ChangeTo : Words.s_Delete, text);
  Editing.ConfirmState = language ? Confirm_Language : Confirm_Exception;
}

void ExceptionHeaderTapped() {
  DebugLog(u"CheckRelease: State_Exception");
  RegistrySetString(HKEY_CURRENT_USER, SettingsKeyPath, u"TempExceptionEXE", u"");
  WCHAR programs[MAX_PATH] = {}, pattern[MAX_PATH];
  SHGetSpecialFolderPath(nullptr, programs, CSIDL_PROGRAM_FILES, FALSE);
  _snwprintf(pattern, MAX_PATH, u"%s\\*.exec", programs);
  StartBrowser(pattern, Browse_Exception);
}
