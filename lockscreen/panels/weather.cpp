/*
 * Reads the weather on a thread of its own and shows it as an icon with text that fades in.
 * WeatherThreadProc sleeps until it is woken; UpdateWeather then fills a WeatherStaging from the
 * chosen source, leaves it in Weather.Staging and posts a message to the lock window.
 * LayoutWeather takes the staging, builds the surfaces from it and places them, and DrawWeather
 * draws them. The surfaces are touched only on the layout and drawing side; the thread passes its
 * results through Staging, IconId and FadeCounter. The functions at the end pick values out of
 * text and convert temperatures and icon codes.
 */
#include "lockscreen/panels/weather.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/log.h"
#include "graphics/blit.h"
#include "graphics/text.h"
#include "lockscreen/drawing/frame.h"
#include "lockscreen/drawing/layout.h"
#include "lockscreen/panels/weather_sources.h"
#include "lockscreen/program/settings.h"
#include "lockscreen/program/startup.h"
#include "lockscreen/program/timers.h"

WeatherData Weather;

namespace {

constexpr UINT WM_WeatherLayout = WM_USER + 29;
// The fade starts here and rises by kFadeStep a drawing: 12, 16, 20, 24, 28, 32, so the sixth
// drawing has full opacity.
constexpr BYTE kNewIconFade = 12;
constexpr BYTE kFadeStep = 4;
// The characters without the closing zero: a buffer for KeyValue needs 31.
constexpr int kKeyValueChars = 30;

bool ReadSource(WeatherSource source, WeatherStaging& out) {
  switch (source) {
    case WeatherSource::SpbWeather:
      return ReadSpbWeather(out);
    case WeatherSource::WeatherPanel:
      return ReadWeatherPanel(out);
    case WeatherSource::PocketWeather:
      return ReadPocketWeather(out);
    case WeatherSource::HtcHomeWeather:
      return ReadHtcHomeWeather(out);
    case WeatherSource::UserWeather:
      return ReadUserWeather(out);
    case WeatherSource::Manila2DWeather:
      return ReadManila2DWeather(out);
    case WeatherSource::ManilaWeather:
      return ReadManilaWeather(out);
    case WeatherSource::ElecontWeather:
      return ReadElecontWeather(out);
    default:
      return false;
  }
}

// A staging that the UI thread has not taken yet is replaced: only the newest counts.
void HandOver(std::unique_ptr<WeatherStaging> staging) {
  // The exchange makes the swap one step, so a staging is owned either by the slot or by whoever
  // took it out. Deleting null, when the slot was empty, does nothing.
  delete Weather.Staging.exchange(staging.release());
}

void RenderWeatherLine(Surface& out, int height, int weight, LPCWSTR text) {
  // DT_NOPREFIX draws an "&" in the text as it is and does not underline the next letter.
  const UINT flags = DT_SINGLELINE | DT_NOPREFIX;
  if (Settings.ShadowShown) {
    DrawShadowText(out, Display, Settings.TextShadow, height, weight, Settings.TextColour, text,
                   flags, 0, 0, 0, 0);
  } else {
    DrawPlainText(out, Display, height, weight, Settings.TextColour, text, flags, 0, 0, 0, 0);
  }
}

bool LoadPlanes(const WeatherStaging& staging) {
  // Planes holds four blocks of this size one after another: at 64 x 64 they start at 0, 4096,
  // 8192 and 12288.
  const size_t plane = size_t(staging.PlaneWidth) * size_t(staging.PlaneHeight);
  const BYTE* p = staging.Planes.data();
  return Weather.ShownIcon.FromPlanes(Display, p, p + plane, p + 2 * plane, p + 3 * plane,
                                      staging.PlaneWidth, staging.PlaneHeight) != 0;
}

// A strip too narrow for its 31 cells, or a cell past its end, is no icon.
bool LoadStripIcon(int n) {
  Surface& strip = Weather.ShownIcon;
  if (n >= kWeatherStripIcons || !LoadPicture(strip, u"weather\\weather.png") ||
      strip.width < kWeatherStripIcons) {
    return false;
  }
  // Whole-number division: a strip 1550 wide has cells of 50, and icon 3 starts at 150.
  Weather.IconWidth = strip.width / kWeatherStripIcons;
  Weather.IconSourceX = n * Weather.IconWidth;
  return true;
}

bool LoadIconPicture(LPCWSTR name) {
  WCHAR path[MAX_PATH];
  _snwprintf(path, MAX_PATH, u"weather\\%s", name);
  return LoadPicture(Weather.ShownIcon, path);
}

// The icon of the staging: four planes, a cell of weather.png or a picture of gfx\weather.
void ShowStagedIcon(const WeatherStaging& staging) {
  // Both are cleared first because only LoadStripIcon sets them; for the other two kinds the width
  // is filled in at the end from the whole picture.
  Weather.IconSourceX = 0;
  Weather.IconWidth = 0;
  bool shown = false;
  if (!staging.Planes.empty())
    shown = LoadPlanes(staging);
  else if (staging.StripIcon >= 0)
    shown = LoadStripIcon(staging.StripIcon);
  else if (staging.IconName[0])
    shown = LoadIconPicture(staging.IconName);
  // A strip that loaded but was too narrow is still in ShownIcon and has to go, or it would be
  // drawn whole.
  if (!shown) {
    Weather.ShownIcon.Release(false);
    Weather.IconSourceX = 0;
  }
  if (Weather.IconWidth == 0) Weather.IconWidth = Weather.ShownIcon.width;
}

void ShowStagedText(const WeatherStaging& staging) {
  if (staging.Current[0])
    DrawWeatherText2(Weather.ShownText, staging.Current, staging.Forecast);
  else if (staging.Forecast[0])
    DrawWeatherText(Weather.ShownText, staging.Forecast);
  else
    Weather.ShownText.Release(false);
}

void PlaceStaged(WeatherForm form) {
  // Needs the new widths, so it runs after ShowStagedIcon and ShowStagedText. Centred with a shift
  // of 1 has a field of 100: an icon 60 wide goes to x = 20.
  const int s = LayoutShift(), icon = Weather.IconWidth, text = Weather.ShownText.width;
  switch (form) {
    case WeatherForm::Strip:
      Weather.IconX = 6 << s;
      Weather.TextX = ((44 << s) - text) / 2;
      break;
    case WeatherForm::Centred:
      Weather.IconX = ((50 << s) - icon) / 2;
      Weather.TextX = ((50 << s) - text) / 2;
      break;
    case WeatherForm::Corner:
      Weather.IconX = Weather.TextX = 0;
      break;
    case WeatherForm::Below:
      Weather.IconX = 0;
      Weather.TextX = (icon - text) / 2;
      break;
    case WeatherForm::Offset:
      Weather.IconX = -(1 << s);
      Weather.TextX = (icon - text) / 2 - (1 << s);
      break;
  }
  // A text wider than its field would start left of the screen: 120 in a field of 100 gives -10,
  // which becomes 0. The icon is not held back, as Offset wants it at a negative x.
  Weather.TextX = std::max(Weather.TextX, 0);
}

// Up to 30 characters after `key`, ended by ";" or the end; null when the key is absent.
bool KeyValue(LPCWSTR text, LPCWSTR key, LPWSTR out) {
  out[0] = 0;
  // An empty key is refused because wcsstr would find it at the very start. The first match
  // counts, so the key should bring its own "=": "Temp=" in "Temp=21;Icon=4" gives "21".
  const WCHAR* found = text && key && key[0] ? wcsstr(text, key) : nullptr;
  if (!found) return false;
  found += wcslen(key);
  int n = 0;
  while (n < kKeyValueChars && found[n] && found[n] != u';') {
    out[n] = found[n];
    ++n;
  }
  out[n] = 0;
  return true;
}

}  // namespace

DWORD WeatherThreadProc(LPVOID) {
  // The event resets itself, so several wakes during one reading lead to a single further pass. It
  // starts unset: nothing is read until the first wake.
  HANDLE wake = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  Weather.WeatherWakeEvent = wake;
  HANDLE events[2] = {wake, Program.WeatherQuitEvent};
  // Only the wake event keeps the loop going; the quit event or a failed wait ends it. If both are
  // set, the lower index wins and one more reading is done before the end.
  while (wake && WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0) {
    Weather.WeatherBusy = 1;
    UpdateWeather();
    Weather.WeatherBusy = 0;
  }
  // Cleared before the handle is closed, so that later calls to WakeWeather and RefreshWeather
  // find null.
  Weather.WeatherWakeEvent = nullptr;
  if (wake) CloseHandle(wake);
  return 0;
}

void UpdateWeather() {
  DebugLog(u"Update Weather %d", int(Settings.ShowWeather));
  const int before = Weather.IconId;
  auto staging = std::make_unique<WeatherStaging>();
  if (ReadSource(WeatherSource(Settings.ShowWeather), *staging)) {
    Weather.IconId = staging->IconId;
    // Stored before the message is posted, so LayoutWeather finds it. An icon of 0 hides the
    // weather, and its staging is dropped.
    if (staging->IconId != 0) HandOver(std::move(staging));
  }
  // Reached when the source reports no icon, or when none was ever read. A failed reading leaves
  // IconId alone, so the last weather stays on screen.
  if (Weather.IconId == 0) {
    Weather.FadeCounter = 0;
    return;
  }
  // A change from icon 4 to 7 fades in from 12; the same icon again passes the current value on,
  // so an unchanged picture does not flicker.
  const WPARAM fade = Weather.IconId != before ? kNewIconFade : Weather.FadeCounter.load();
  PostMessage(Program.LockWindow, WM_WeatherLayout, fade, 0);
}

void LayoutWeather(WPARAM fadeCounter) {
  Weather.FadeCounter = BYTE(std::min<WPARAM>(fadeCounter, 32));
  // Taking the staging empties the slot, and it is freed on return. With nothing waiting, the
  // present pictures stay and are only placed again.
  std::unique_ptr<WeatherStaging> staging(Weather.Staging.exchange(nullptr));
  if (staging) {
    ShowStagedIcon(*staging);
    ShowStagedText(*staging);
    PlaceStaged(staging->Form);
  }
  Sizes.weatherHeight = Weather.ShownIcon.height;
  Sizes.currentWeatherTextHeight = Weather.ShownText.height;
  PlaceWeather();
  SetScreenTimer(0);
}

void WakeWeather() {
  HANDLE wake = Weather.WeatherWakeEvent;
  // Skipped while a reading runs, whereas RefreshWeather sets the event regardless and so gets
  // another pass after the current one.
  if (!Weather.WeatherBusy && wake) SetEvent(wake);
}

void RefreshWeather() {
  if (HANDLE wake = Weather.WeatherWakeEvent) SetEvent(wake);
}

void DrawWeather(int y, BYTE a) {
  if (Weather.IconId == 0) return;
  const BYTE fade = Weather.FadeCounter;
  const BYTE opacity = std::min(a, fade);
  Weather.ShownIcon.DrawPart(Display, Weather.IconX, y, Weather.IconWidth, 0, Weather.IconSourceX,
                             0, DRAW_OPACITY, opacity);
  // The text keeps its layout distance from the icon, so both move together when the caller shifts
  // y.
  const int textY = y + Layout.CurrentWeatherY - Layout.WeatherTop;
  Weather.ShownText.DrawPart(Display, Weather.TextX, textY, 0, 0, 0, 0, DRAW_COLORKEY, opacity);
  // The fade moves on by drawings, not by time.
  if (fade < 32) Weather.FadeCounter = BYTE(std::min(fade + kFadeStep, 32));
}

bool WeatherFading() {
  return Settings.ShowWeather && Weather.IconId != 0 && Weather.FadeCounter < 32;
}

void DrawWeatherText(Surface& out, LPCWSTR text) {
  RenderWeatherLine(out, Lengths.CounterText, 600, text);
}

void DrawWeatherText2(Surface& out, LPCWSTR current, LPCWSTR forecast) {
  Surface now, later;
  RenderWeatherLine(now, Settings.TextHeight, 400, current);
  RenderWeatherLine(later, Lengths.CounterText, 400, forecast);
  // The texts stand side by side on a common bottom edge: with heights 20 and 14 the second is
  // drawn at y = 6.
  const int width = now.width + later.width, height = std::max(now.height, later.height);
  const COLORREF shadow = Settings.ShadowColour;
  // Clear around the two texts (see the two-line date).
  if (!out.Fill(Display, width, height,
                Display.MakeColor(GetRValue(shadow), GetGValue(shadow), GetBValue(shadow)), true,
                0)) {
    return;
  }
  Surface::Compose(out, Display, now, 0, height - now.height, 0, 0, 0, 0, DRAW_COLORKEY, 32);
  Surface::Compose(out, Display, later, now.width, height - later.height, 0, 0, 0, 0, DRAW_COLORKEY,
                   32);
}

// lround rounds halves away from zero: 21.4 gives 70.52 and so 71.
int CelsiusToFahrenheit(double celsius) { return int(std::lround(celsius * 1.8 + 32)); }

// The subtraction is done in double, so 5 / 9 is not cut to 0. Going there and back can shift a
// degree: 71 becomes 22, and 22 becomes 72.
int FahrenheitToCelsius(double fahrenheit) { return int(std::lround((fahrenheit - 32) * 5 / 9)); }

int GetKeyNumber(LPCWSTR text, LPCWSTR key) {
  WCHAR value[kKeyValueChars + 1];
  // 0 stands for a missing key as well as for a value that is 0 or no number.
  return KeyValue(text, key, value) ? _wtoi(value) : 0;
}

// `out` needs room for 31 characters and is empty when the key is absent.
void GetKeyText(LPCWSTR text, LPCWSTR key, LPWSTR out) { KeyValue(text, key, out); }

void GetListField(LPCWSTR list, int n, LPWSTR out, int capacity) {
  // `out` must hold at least one character, as it is cleared before capacity is looked at. Fields
  // count from 1: in "12,rain,7" field 2 is "rain", or "ra" with a capacity of 3, which includes
  // the closing zero. A field past the end is empty.
  out[0] = 0;
  if (!list || n < 1 || capacity < 1) return;
  const WCHAR* field = list;
  for (int i = 1; i < n; ++i) {
    field = wcschr(field, u',');
    if (!field) return;
    ++field;
  }
  int length = 0;
  while (field[length] && field[length] != u',' && length < capacity - 1) {
    out[length] = field[length];
    ++length;
  }
  out[length] = 0;
}

int MapWeatherIcon(int code) {
  // Codes outside 0 to 47 give 0, which as an IconId means no weather. The listed codes share
  // another code's icon, such as 27 with 28, and the rest pass through. No result is itself a
  // listed code, so mapping twice changes nothing.
  if (code > 47 || code < 0) return 0;
  switch (code) {
    case 2:
      return 1;
    case 4:
    case 17:
    case 35:
    case 47:
      return 3;
    case 18:
      return 6;
    case 24:
      return 23;
    case 27:
      return 28;
    case 29:
    case 44:
      return 30;
    case 31:
      return 32;
    case 33:
      return 34;
    case 38:
      return 37;
    case 39:
    case 40:
      return 12;
    case 41:
    case 42:
      return 16;
    case 45:
      return 11;
    case 46:
      return 14;
    default:
      return code;
  }
}
