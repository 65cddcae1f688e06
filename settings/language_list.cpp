/*
 * Runs two screens that share one list box: the choice of language and the programs kept as
 * exceptions. A tap on an entry only opens a question through ListItemChosen; ChangeLanguage and
 * DeleteException then work on the entry still selected in List, so the selection must last until
 * they run. A language is unpacked from the language pack and replaces lang.ini. Exceptions live
 * in a fixed set of registry slots, and the list is rebuilt from them after a change. A new
 * exception arrives from the browser through the TempExceptionEXE value, which
 * ExceptionHeaderTapped empties and AddException reads.
 */
#include "settings/language_list.h"

#include <iterator>

#include "common/langfile.h"
#include "common/log.h"
#include "common/settings_store_values.h"
#include "graphics/blit.h"
#include "graphics/helpers.h"
#include "graphics/text.h"
#include "settings/companions.h"
#include "settings/layout.h"
#include "settings/list_box.h"
#include "settings/motion.h"
#include "settings/program.h"
#include "settings/row_editing.h"
#include "settings/screens.h"
#include "settings/words.h"
#include "settings/zip_archive.h"

namespace {

struct Language {
  // Used as it stands in three places: the l_<key> line of lang.ini, the list entry's key and the
  // member name lang.<key>.ini in the pack.
  const WCHAR* key;
  const WCHAR* name;  // shown when lang.ini has no l_<key>
};

// The list shows the languages in this order. A key's spelling and spaces are part of the file
// name looked up in the pack, so changing one cuts that language off from its file.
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
constexpr const WCHAR* kLanguagePackName = u"VarnelLanguagePack.zip";
// The language file being unpacked; it replaces lang.ini once it is whole.
constexpr const WCHAR* kNewLanguageFile = u"lang.ini.new";

void InstallLanguageFile(ZipHandle archive, const ZipEntry& entry) {
  // A larger lang.ini would not be read.
  if (entry.uncompressedSize > int64_t(kLangFileMaxBytes)) return;
  // The bare name relies on the base folder that ChangeLanguage has set. When unpacking fails, the
  // installed lang.ini has not been touched.
  if (UnzipExtractItem(archive, entry.index, kNewLanguageFile) != Zip_Ok) return;
  WCHAR installed[MAX_PATH], unpacked[MAX_PATH];
  _snwprintf(installed, MAX_PATH, u"%s\\lang.ini", Companions.ProgramFolder);
  _snwprintf(unpacked, MAX_PATH, u"%s\\%s", Companions.ProgramFolder, kNewLanguageFile);
  // MoveFile does not overwrite an existing file, so the old one has to go first, and only now
  // that the new one is complete.
  DeleteFile(installed);
  if (!MoveFile(unpacked, installed)) DeleteFile(unpacked);
}

void LoadListPicture(Surface& picture, LPCWSTR name) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\%s", Companions.ProgramFolder, name);
  // A picture that is missing or unreadable is released, so that one from an earlier visit is not
  // kept.
  if (!FileExists(path) || !picture.LoadFile(Display, path, 0, 0, 0)) picture.Release(false);
}

// Creates the key when it does not exist yet. The caller closes it; a null result means that there
// is nothing to close.
HKEY OpenExceptionsKey() {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, ExceptionsSubkey);
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

// A slot that exists and whose text fits the list: its text (terminated) and type.
bool QuerySlot(HKEY key, LPCWSTR name, WCHAR* value, DWORD* type) {
  // The limit is 260 bytes, and a longer value makes the query fail, so its slot is passed over
  // like a missing one. The registry need not return a terminator: callers pass a zero-filled
  // buffer of one more character.
  DWORD bytes = kSlotChars * sizeof(WCHAR);
  return RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<BYTE*>(value), &bytes) ==
         ERROR_SUCCESS;
}

void InitList(int textX, const Surface* highlight) {
  int s = ResolutionShift;
  List.Init(&Display, Layout.W - (12 << s), 30 << s, Layout.topBarHeight, 16 << s, kWhiteText,
            kTextKey, textX, (16 << s) + (40 << s), Layout.W - (5 << s), Layout.W - (1 << s),
            highlight);
  // The list starts at 56, just below the header strip of 40 under the title bar;
  // InExceptionHeaderButton uses the same 56 as its lower edge.
  List.SetGeometry(0, 56 << s, Layout.W, Layout.barTop);
  List.Clear();
}

// Callers pass one row more than there are entries, so the 40 languages give a range of 41 rows.
// List.rowHeight is read here, so InitList has to come first.
void SetListScroll(int rows) {
  SetScrollRange(rows * List.rowHeight, Layout.H - Scaled(50), 0);
  Scroll.pullLimit = Layout.H / 4;
}

}  // namespace

ListScreensGfx ListGfx;

bool LanguagePackExists() {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\%s", Companions.ProgramFolder, kLanguagePackName);
  return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

void ShowLanguageList() {
  InitList(Scaled(20), &Gfx.highlight);
  const LangFile lang = ReadLangFile();
  for (const Language& language : kLanguages) {
    WCHAR key[40], name[MAX_PATH];
    _snwprintf(key, std::size(key), u"l_%s=", language.key);
    // A translated name from lang.ini wins; the built-in name is the fallback. For German the line
    // looked for starts with "l_German=".
    ReadLangValue(lang, key, name, language.name, MAX_PATH);
    List.AddItem(language.key, name);
  }
  List.SetItemCount(int(std::size(kLanguages)));
  DrawPlainText(Gfx.listTitle, Display, Scaled(16), 700, kWhiteText, Words.s_ChangeLanguage, 0, 0,
                0, 0, kTextKey);
  // The hint picture is shared with the exception list and would otherwise still show that list's
  // text.
  Gfx.listHint.Release(false);
  SetListScroll(int(std::size(kLanguages)) + 1);
}

void ChangeLanguage() {
  WCHAR key[64] = {}, pack[MAX_PATH], member[MAX_PATH];
  List.GetSelectedKey(key, 64);
  _snwprintf(pack, MAX_PATH, u"%s\\%s", Companions.ProgramFolder, kLanguagePackName);
  _snwprintf(member, MAX_PATH, u"lang.%s.ini", key);
  ZipHandle archive = UnzipOpen(pack);
  DebugLog(u"ChangeLanguage %s %d", member, archive ? 1 : 0);
  if (archive) {
    UnzipSetBaseDir(archive, Companions.ProgramFolder);
    // Stays -1 when the pack has no such member, and then nothing is installed.
    int index = -1;
    ZipEntry entry{};
    UnzipFindItem(archive, member, true, &index, &entry);
    DebugLog(u"ChangeLanguage %s %d", member, index);
    if (index >= 0) InstallLanguageFile(archive, entry);
    UnzipClose(archive);
  }
  List.ClearSelection();
}

void ShowExceptionList() {
  // Loaded before InitList, which hands the highlight picture to the list by address; it lives in
  // the global ListGfx and so outlasts this call.
  LoadListPicture(ListGfx.addButton, u"addbutton.png");
  LoadListPicture(ListGfx.highlightR, u"highlightR.png");
  InitList(Scaled(10), &ListGfx.highlightR);
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"%s\\gfx\\delete.png", Companions.ProgramFolder);
  List.LoadBackground(path);
  HKEY key = nullptr;
  _snwprintf(path, MAX_PATH, u"%s\\%s", SettingsKeyPath, ExceptionsSubkey);
  int count = 0;
  // Opens without creating: with no key yet the list is simply empty.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, path, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    for (const SettingSlot& slot : ExceptionSlots) {
      WCHAR text[kSlotChars + 1] = {};
      DWORD type = 0;
      // Slots emptied by a deletion stay in place, so gaps are normal. They are left out here, and
      // count is the number of entries shown, not of slots.
      if (!QuerySlot(key, slot.name, text, &type) || text[0] == 0) continue;
      // The program name is both key and caption, which is how DeleteException finds the slot
      // again.
      List.AddItem(text, text);
      ++count;
    }
    RegCloseKey(key);
  }
  List.SetItemCount(count);
  // The title is borrowed from the label of row 9 on the advanced page, so moving that row means
  // changing this number.
  DrawPlainText(Gfx.listTitle, Display, Scaled(16), 700, kWhiteText,
                RowAt({Page_Advanced, 9}).label, 0, 0, 0, 0, kTextKey);
  DrawPlainText(Gfx.listHint, Display, Scaled(12), 400, kWhiteText, Words.s_ExceptionHints, 0, 0, 0,
                0, kTextKey);
  SetListScroll(count + 1);
}

void AddException() {
  WCHAR program[MAX_PATH] = {};
  // An empty value means that nothing was picked, since ExceptionHeaderTapped cleared it before
  // the browser started.
  if (FAILED(RegistryGetString(HKEY_CURRENT_USER, SettingsKeyPath, u"TempExceptionEXE", program,
                               MAX_PATH)) ||
      !program[0])
    return;
  DebugLog(u"AddException %s", program);
  // A name the service cannot read whole would never keep the lock screen away.
  if (wcslen(program) >= size_t(ExceptionNameChars)) {  // longer than the service reads
    LogMessage(u"AddException refused %s", program);
    return;
  }
  HKEY key = OpenExceptionsKey();
  if (!key) return;
  for (const SettingSlot& slot : ExceptionSlots) {
    WCHAR value[kSlotChars + 1] = {};
    DWORD type = 0;
    // Only slots already present in the registry are filled; a missing one is skipped, not
    // created.
    if (!QuerySlot(key, slot.name, value, &type)) continue;
    DebugLog(u"AddException %s %s", slot.name, value);
    // The first empty slot takes the program and keeps its own value type. If every slot is taken,
    // nothing is written and the list is just shown again.
    if (value[0]) continue;
    RegSetValueEx(key, slot.name, 0, type, reinterpret_cast<const BYTE*>(program),
                  DWORD(wcslen(program) * sizeof(WCHAR)));
    break;
  }
  RegCloseKey(key);
  ShowExceptionList();
}

void DeleteException() {
  WCHAR selected[MAX_PATH] = {};
  List.GetSelectedKey(selected, MAX_PATH);
  if (!selected[0]) return List.ClearSelection();
  DebugLog(u"DeleteException %s", selected);
  HKEY key = OpenExceptionsKey();
  if (!key) return;
  for (const SettingSlot& slot : ExceptionSlots) {
    WCHAR value[kSlotChars + 1] = {};
    DWORD type = 0;
    if (!QuerySlot(key, slot.name, value, &type)) continue;
    DebugLog(u"DeleteException %s %s", slot.name, value);
    // The whole name: "calc.exe" is not "calc.exe.old".
    if (_wcsicmp(value, selected) != 0) continue;
    // Empties the slot instead of deleting it, because AddException can only reuse a slot that
    // still exists. The comparison ignores case, and only the first match is emptied.
    RegSetValueEx(key, slot.name, 0, type, nullptr, 0);
    break;
  }
  RegCloseKey(key);
  List.ClearSelection();
  ShowExceptionList();
}

// Nothing is changed yet. The question's text must be ready before the state is set, and both
// states must lie above Confirm_Exit for DrawConfirmBox to show that text.
void ListItemChosen(LPCWSTR text) {
  bool language = Program.SettingsScreen == State_Language;
  RenderConfirmItem(language ? Words.s_ChangeTo : Words.s_Delete, text);
  Editing.ConfirmState = language ? Confirm_Language : Confirm_Exception;
}

// The area spans the full height of the header strip, so a tap just above or below the picture
// counts too.
bool InExceptionHeaderButton(int x, int y) {
  return y >= Layout.topBarHeight && y < Scaled(56) && x < Scaled(1) + int(ListGfx.addButton.width);
}

void DrawExceptionHeader(int x) {
  if (!ListGfx.addButton.pixels) return;
  // Centred in the strip of 40: at a scale of 1, a picture 32 high starts 4 below the title bar.
  ListGfx.addButton.DrawPart(Display, x + Scaled(1),
                             Layout.topBarHeight + (Scaled(40) - int(ListGfx.addButton.height)) / 2,
                             0, 0, 0, 0, DRAW_OPACITY, OPACITY_FULL);
}

void ExceptionHeaderTapped() {
  DebugLog(u"CheckRelease: State_Exception");
  // Cleared before the browser starts, so that leaving it without a choice does not add the
  // program picked the time before.
  RegistrySetString(HKEY_CURRENT_USER, SettingsKeyPath, u"TempExceptionEXE", u"");
  WCHAR programs[MAX_PATH] = {}, pattern[MAX_PATH];
  SHGetSpecialFolderPath(nullptr, programs, CSIDL_PROGRAM_FILES, FALSE);
  _snwprintf(pattern, MAX_PATH, u"%s\\*.exec", programs);
  StartBrowser(pattern, Browse_Exception);
}
