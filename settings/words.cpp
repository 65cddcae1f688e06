/*
 * Fills the program's texts from the language file, with English as the fallback, and renders the
 * frequently shown ones to pictures. Tables pair each key with its buffer in Words; LoadLanguage
 * reads them, then the page titles, and finally draws WordPics from the result. The option words
 * are read separately through ReadOptionWords. ChoiceWord, ListWord and PinDelayWord turn a row's
 * kind and value into a text, mostly as pointers into Words, so a later reading of the language
 * changes what those pointers show, while the pictures have to be rendered again.
 */
#include "settings/words.h"

#include <iterator>

#include "common/langfile.h"
#include "graphics/text.h"
#include "settings/layout.h"
#include "settings/pages.h"
#include "settings/program.h"

LanguageWords Words;
WordPictures WordPics;

namespace {

// One text to read: the key as it is looked up, with its equals sign, the fallback, and the buffer
// with its size in characters.
struct Word {
  const WCHAR* key;
  const WCHAR* english;
  WCHAR* buffer;
  int chars;
};

// Takes the buffer by reference to an array, so the compiler supplies its size: a WCHAR[20] gives
// chars = 20. Changing a buffer's length in Words therefore needs no change in the tables, but a
// plain pointer won't compile here.
template <size_t N>
constexpr Word W(const WCHAR* key, const WCHAR* english, WCHAR (&buffer)[N]) {
  return {key, english, buffer, int(N)};
}

// To add a word, declare its buffer in LanguageWords and add a line here. The order is free, as
// each entry carries its own key and target; what counts is that the buffer matches the key.
const Word kWords[] = {
    W(u"s_OK=", u"OK", Words.s_OK),
    W(u"s_No=", u"No", Words.s_No),
    W(u"s_Yes=", u"Yes", Words.s_Yes),
    W(u"s_Save=", u"Save", Words.s_Save),
    W(u"s_Default=", u"Default", Words.s_Default),
    W(u"s_Cancel=", u"Cancel", Words.s_Cancel),
    W(u"s_Left=", u"Left", Words.s_Left),
    W(u"s_Center=", u"Center", Words.s_Center),
    W(u"s_Right=", u"Right", Words.s_Right),
    W(u"s_EnterNewPw=", u"Enter a new Password", Words.s_EnterNewPw),
    W(u"s_ReenterPw=", u"Re-enter the new Password", Words.s_ReenterPw),
    W(u"s_EnterOldPw=", u"Enter the Password to turn it off", Words.s_EnterOldPw),
    W(u"s_EnterWrongPw=", u"Wrong Password, please re-enter", Words.s_EnterWrongPw),
    W(u"s_SleepPondle=", u"Sleep Pondle", Words.s_SleepPondle),
    W(u"s_Start=", u"Start", Words.s_Start),
    W(u"s_In=", u"in", Words.s_In),
    W(u"s_Hour=", u"hour", Words.s_Hour),
    W(u"s_Hours=", u"hours", Words.s_Hours),
    W(u"s_Min=", u"min", Words.s_Min),
    W(u"s_Mins=", u"mins", Words.s_Mins),
    W(u"s_ChangeTo=", u"Change to", Words.s_ChangeTo),
    W(u"s_Delete=", u"Delete", Words.s_Delete),
    W(u"m_Reminder=", u"Reminder", Words.m_Reminder),
    W(u"s_On=", u"On", Words.s_On),
    W(u"s_Off=", u"Off", Words.s_Off),
    W(u"s_Option=", u"option", Words.s_Option),
    W(u"s_Settings=", u"Settings", Words.s_Settings),
    W(u"s_NoService=", u"No Service", Words.s_NoService),
    W(u"s_FlightMode=", u"Flight Mode", Words.s_FlightMode),
    W(u"s_FullScreen=", u"Full Screen", Words.s_FullScreen),
    W(u"s_Thumbnail=", u"Thumbnail", Words.s_Thumbnail),
    W(u"s_Framed=", u"Framed", Words.s_Framed),
    W(u"s_Lock=", u"Lock", Words.s_Lock),
    W(u"s_Unlock=", u"Unlock", Words.s_Unlock),
    W(u"s_Smallest=", u"Smallest", Words.s_Smallest),
    W(u"s_Smaller=", u"Smaller", Words.s_Smaller),
    W(u"s_Normal=", u"Normal", Words.s_Normal),
    W(u"s_Larger=", u"Larger", Words.s_Larger),
    W(u"s_Largest=", u"Largest", Words.s_Largest),
    W(u"s_Glow=", u"Glow", Words.s_Glow),
    W(u"s_Float=", u"Float", Words.s_Float),
    W(u"s_Active=", u"Active", Words.s_Active),
    W(u"s_DueToday=", u"Due Today", Words.s_DueToday),
    W(u"s_Charging=", u"Charging", Words.s_Charging),
    W(u"s_PondleBT=", u"Pondle & BT", Words.s_PondleBT),
    W(u"s_OnlyLocked=", u"Only Locked", Words.s_OnlyLocked),
    W(u"s_Always=", u"Always", Words.s_Always),
    W(u"s_BTOnly=", u"BT only", Words.s_BTOnly),
    W(u"s_Headset=", u"Headset", Words.s_Headset),
    W(u"s_Vibrate=", u"Vibrate", Words.s_Vibrate),
    W(u"s_SoundOnly=", u"Sound only", Words.s_SoundOnly),
    W(u"s_Donate=", u"Donate", Words.s_Donate),
    W(u"s_SaveTheme=", u"Save Theme", Words.s_SaveTheme),
    W(u"s_LoadTheme=", u"Load Theme", Words.s_LoadTheme),
    W(u"s_SavingTheme=", u"Saving the current theme to...", Words.s_SavingTheme),
    W(u"s_LoadingTheme=", u"Loading theme...", Words.s_LoadingTheme),
    W(u"s_InvalidTheme=", u"Invalid theme, missed file", Words.s_InvalidTheme),
    W(u"s_CheckingTheme=", u"Checking theme...", Words.s_CheckingTheme),
    W(u"s_ThemeNotLoaded=", u"Theme not loaded:", Words.s_ThemeNotLoaded),
    W(u"s_ThemeNotSaved=", u"Theme not saved:", Words.s_ThemeNotSaved),
};

// LoadLanguage doesn't read these. PinDelayWord returns several of them, so ReadOptionWords has to
// run before its texts can be shown. None of them is needed by RenderWordPictures.
const Word kOptionWords[] = {
    W(u"s_Immediately=", u"Immediately", Words.s_Immediately),
    W(u"s_After1minute=", u"After 1 minute", Words.s_After1minute),
    W(u"s_After5minutes=", u"After 5 minutes", Words.s_After5minutes),
    W(u"s_After15minutes=", u"After 15 minutes", Words.s_After15minutes),
    W(u"s_After1hour=", u"After 1 hour", Words.s_After1hour),
    W(u"s_After4hours=", u"After 4 hours", Words.s_After4hours),
    W(u"s_After12hours=", u"After 12 hours", Words.s_After12hours),
    W(u"s_ChangeLanguage=", u"Change Language", Words.s_ChangeLanguage),
    W(u"s_ExceptionHints=", u"Maximum 20 entries.", Words.s_ExceptionHints),
};

// The value 1 of kind 8 is the player's own name, not a language word.
constexpr const WCHAR* kPondleWord = u"Pondle";

void ReadWords(const LangFile& lang, const Word* words, size_t count) {
  for (size_t i = 0; i < count; ++i)
    ReadLangValue(lang, words[i].key, words[i].buffer, words[i].english, words[i].chars);
}

void ReadPageTitles(const LangFile& lang) {
  for (int page = 0; page < kPageCount; ++page) {
    const PageDefinition& def = PageDefinitionOf(page);
    // A page without a key has a title that isn't translated and takes the English text directly.
    if (def.titleKey)
      ReadLangValue(lang, def.titleKey, Pages.pages[page].title, def.english, kLabelChars);
    else
      wcscpy_s(Pages.pages[page].title, kLabelChars, def.english);
  }
  // The reminder page shares its title with the word m_Reminder and overrides what the loop
  // stored. The words must be read before this function runs.
  wcscpy_s(Pages.pages[Page_Reminder].title, kLabelChars, Words.m_Reminder);
}

void RenderSmallBold(Surface& out, LPCWSTR text) {
  DrawPlainText(out, Display, Scaled(13), 700, kWhiteText, text, 0, 0, 0, 0, kTextKey);
}

// Values count from 1 and pictures from 0, so value 1 lies in slot 0. Each kind gets all three
// slots visited, including those it has no word for.
void RenderChoiceWords() {
  for (int kind = 0; kind < kChoiceKinds; ++kind) {
    for (int value = 1; value <= 3; ++value) {
      Surface& out = WordPics.choice[kind][value - 1];
      const WCHAR* word = ChoiceWord(kind, value);
      if (word)
        RenderSmallBold(out, word);
      else
        out.Release(false);
    }
  }
}

void RenderWordPictures() {
  DrawPlainText(WordPics.on, Display, Scaled(13), 700, kWhiteText, Words.s_On, 0, 0, 0, 0,
                kTextKey);
  DrawPlainText(WordPics.off, Display, Scaled(13), 700, kOffText, Words.s_Off, 0, 0, 0, 0,
                kTextKey);
  RenderChoiceWords();
  // Starts at 1, giving "option 1", "option 2" and so on in English; slot 0 is left untouched. The
  // index in the array equals the number in the caption.
  for (int n = 1; n < kOptionCaptions; ++n) {
    WCHAR caption[32];
    _snwprintf(caption, 32, u"%s %d", Words.s_Option, n);
    RenderSmallBold(WordPics.option[n], caption);
  }
  const WCHAR* prompts[] = {Words.s_Save, Words.s_Default, Words.s_Cancel};
  // Stored one place up: Save is 1, Default 2 and Cancel 3, and slot 0 gets no picture here.
  for (int i = 0; i < 3; ++i)
    DrawPlainText(WordPics.confirmPrompt[i + 1], Display, Scaled(15), 700, kWhiteText, prompts[i],
                  0, 0, 0, 0, kTextKey);
  WCHAR suffix[32];
  // With the English words this gives ", OK?", which is kept apart from the prompts so that one
  // picture serves them all.
  _snwprintf(suffix, 32, u", %s?", Words.s_OK);
  DrawPlainText(WordPics.confirmSuffix, Display, Scaled(15), 700, kWhiteText, suffix, 0, 0, 0, 0,
                kTextKey);
  // Yes and No are written in the button's text colour and use its own key colour, which whoever
  // draws them has to match.
  DrawPlainText(WordPics.yes, Display, Scaled(15), 700, kButtonText, Words.s_Yes, 0, 0, 0, 0,
                kButtonTextKey);
  DrawPlainText(WordPics.no, Display, Scaled(15), 700, kButtonText, Words.s_No, 0, 0, 0, 0,
                kButtonTextKey);
  DrawPlainText(WordPics.barSave, Display, Scaled(13), 700, kWhiteText, Words.s_Save, 0, 0, 0, 0,
                kTextKey);
  DrawPlainText(WordPics.barDefault, Display, Scaled(13), 700, kWhiteText, Words.s_Default, 0, 0, 0,
                0, kTextKey);
}

}  // namespace

// Returns null when the value lies outside 1 to 3 or the kind has no word for it, and callers must
// check, as RenderChoiceWords does. Kind 3 with value 2 gives Thumbnail, while kind 5 with value 3
// gives null.
const WCHAR* ChoiceWord(int kind, int value) {
  if (value < 1 || value > 3) return nullptr;
  // Starts as all nulls, so a kind that sets just two words answers null for value 3 with no
  // further test.
  const WCHAR* w[3] = {};
  switch (kind) {
    case 3:
      w[0] = Words.s_FullScreen, w[1] = Words.s_Thumbnail, w[2] = Words.s_Framed;
      break;
    case 4:
      w[0] = Words.s_OnlyLocked, w[1] = Words.s_Always;
      break;
    case 5:
      w[0] = Words.s_Charging, w[1] = Words.s_Always;
      break;
    case 7:
      w[0] = Words.s_Unlock, w[1] = Words.s_Lock;
      break;
    case 8:
      w[0] = kPondleWord, w[1] = Words.s_PondleBT;
      break;
    case 16:
      w[0] = Words.s_Normal, w[1] = Words.s_Glow;
      break;
    case 19:
      w[0] = Words.s_Active, w[1] = Words.s_DueToday;
      break;
    case 23:
      w[0] = Words.s_Normal, w[1] = Words.s_Float;
      break;
    case 24:
      w[0] = Words.s_Always, w[1] = Words.s_BTOnly, w[2] = Words.s_Headset;
      break;
    case 28:
      w[0] = Words.s_Vibrate, w[1] = Words.s_SoundOnly;
      break;
    default:
      return nullptr;
  }
  return w[value - 1];
}

// Differs from ChoiceWord in two ways: values count from 0, and an unknown kind or a value out of
// range gives an empty text instead of null, so the result can be used directly.
const WCHAR* ListWord(int kind, int value) {
  // The display modes are technical names and stay the same in each language, so they are fixed
  // here and have no entry in the tables.
  static constexpr const WCHAR* kDisplayModes[] = {u"RawBuffer", u"DirectDraw", u"GDI"};
  const WCHAR* alignments[] = {Words.s_Left, Words.s_Center, Words.s_Right};
  const WCHAR* sizes[] = {Words.s_Smallest, Words.s_Smaller, Words.s_Normal, Words.s_Larger,
                          Words.s_Largest};
  switch (kind) {
    case Kind_DisplayMode:
      return value >= 0 && value < 3 ? kDisplayModes[value] : u"";
    case Kind_Alignment:
    case Kind_ClockAlignment:
      return value >= 0 && value < 3 ? alignments[value] : u"";
    case Kind_SliderPosition:
      // Shares the alignment words but accepts only the first two: 0 is Left, 1 is Center, and 2
      // gives the empty text.
      return value >= 0 && value < 2 ? alignments[value] : u"";
    case Kind_TextSize:
    case Kind_SlideTextSize:
      return value >= 0 && value < 5 ? sizes[value] : u"";
    default:
      return u"";
  }
}

const WCHAR* PinDelayWord(int index) {
  const WCHAR* words[] = {Words.s_Immediately,    Words.s_After1minute, Words.s_After5minutes,
                          Words.s_After15minutes, Words.s_After1hour,   Words.s_After4hours,
                          Words.s_After12hours};
  // An index outside 0 to 6 falls back to the first text, so the result is never null. Index 3,
  // for example, gives the 15-minute text.
  return index >= 0 && index < 7 ? words[index] : words[0];
}

// The order matters: ReadPageTitles copies m_Reminder from the words, and the pictures are drawn
// from the words last. Calling it again refreshes texts and pictures together, except for the
// option words and the confirm item.
void LoadLanguage() {
  const LangFile lang = ReadLangFile();
  ReadWords(lang, kWords, std::size(kWords));
  ReadPageTitles(lang);
  RenderWordPictures();
}

// Takes a language file the caller has already read, so no second reading is needed here.
void ReadOptionWords(const LangFile& lang) {
  ReadWords(lang, kOptionWords, std::size(kOptionWords));
}

// Joins the two with a space, so "Delete" and an item's name become one line. There is a single
// confirmItem picture, and each call replaces the previous one.
void RenderConfirmItem(LPCWSTR verb, LPCWSTR item) {
  // Sized for two full labels, with 8 characters over for the space and the terminating zero.
  WCHAR text[kLabelChars * 2 + 8];
  _snwprintf(text, std::size(text), u"%s %s", verb, item);
  DrawPlainText(WordPics.confirmItem, Display, Scaled(15), 700, kWhiteText, text, 0, 0, 0, 0,
                kTextKey);
}
