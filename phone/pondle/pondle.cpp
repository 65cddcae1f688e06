// Pondle, the maker's music player, as a stand-in on the emulated phone. It keeps what it plays in
// its registry values (HKCU\Software\Tolvane\Pondle: "CurrentTitle", "CurrentArtist",
// "CurrentAlbumName", "CurrentAlbum", "Status" 0 playing / 1 paused, "MusicVolume" 0..100) and
// answers the controls other programs send its window (class and title "Pondle"): WM_COMMAND 301
// play or pause, 302 next, 303 previous, 304 volume (lParam), 305 volume change done, 0x6C and
// 0x6D a seek step forward and back, and WM_SETFOCUS with 1 to come to the front.
//
// `phone player` drives it: it writes a request under Pondle\Remote ("Command": play, pause,
// stop or quit; "Titles": the playlist; "Artist", "Album", "Picture") and posts kRemote to the
// window, or starts the player, which reads the request at start.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

constexpr LPCWSTR kWindowName = u"Pondle";
constexpr LPCWSTR kValuesKey = u"Software\\Tolvane\\Pondle";
constexpr LPCWSTR kRemoteKey = u"Software\\Tolvane\\Pondle\\Remote";
constexpr UINT kRemote = WM_APP + 1;

enum PlayerCommand : WPARAM {
  kPlayPause = 301,
  kNext = 302,
  kPrevious = 303,
  kSetVolume = 304,
  kVolumeDone = 305,
  kSeekForward = 0x6C,
  kSeekBack = 0x6D,
};

constexpr DWORD kPlaying = 0, kPaused = 1;
constexpr int kSeekStepSeconds = 5;

struct Player {
  HWND window = nullptr;
  std::vector<std::u16string> titles;
  size_t track = 0;
  std::u16string artist, album, picture;
  DWORD status = kPaused;
  DWORD volume = 50;
  int position = 0;  // seconds into the track
};
Player g_player;

void SetText(HKEY key, LPCWSTR name, const std::u16string& text) {
  RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                DWORD((text.size() + 1) * sizeof(char16_t)));
}

void SetNumber(HKEY key, LPCWSTR name, DWORD value) {
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

std::u16string CurrentTitle() {
  return g_player.titles.empty() ? std::u16string() : g_player.titles[g_player.track];
}

// The window shows what plays; it is drawn only while shown.
void Paint() {
  HWND window = g_player.window;
  if (!window || !IsWindowVisible(window)) return;
  RECT area{};
  GetClientRect(window, &area);
  HDC dc = GetDC(window);
  if (!dc) return;
  HBRUSH back = CreateSolidBrush(RGB(18, 20, 30));
  FillRect(dc, &area, back);
  DeleteObject(back);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  std::u16string text = u"Pondle\r\n\r\n";
  text += CurrentTitle().empty() ? u"(nothing to play)" : CurrentTitle();
  if (!g_player.artist.empty()) text += u"\r\n" + g_player.artist;
  text += g_player.status == kPlaying ? u"\r\n\r\nplaying" : u"\r\n\r\npaused";
  DrawText(dc, text.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
  ReleaseDC(window, dc);
}

// Every value, so that a reader never sees an old title with a new status.
void WriteValues() {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kValuesKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return;
  SetText(key, u"CurrentArtist", g_player.artist);
  SetText(key, u"CurrentAlbumName", g_player.album);
  SetText(key, u"CurrentAlbum", g_player.picture);
  SetNumber(key, u"Status", g_player.status);
  SetNumber(key, u"MusicVolume", g_player.volume);
  SetText(key, u"CurrentTitle", CurrentTitle());
  RegCloseKey(key);
  Paint();
}

std::u16string ReadText(HKEY key, LPCWSTR name) {
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
  std::vector<char16_t> text(size / sizeof(char16_t) + 1, 0);
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
      ERROR_SUCCESS)
    return {};
  text[size / sizeof(char16_t)] = 0;
  return text.data();
}

// A REG_MULTI_SZ: texts each ended by a zero, the list by another.
std::vector<std::u16string> ReadList(HKEY key, LPCWSTR name) {
  DWORD type = 0, size = 0;
  std::vector<std::u16string> list;
  if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return list;
  std::vector<char16_t> data(size / sizeof(char16_t) + 1, 0);
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
      ERROR_SUCCESS)
    return list;
  for (const char16_t* p = data.data(); *p; p += list.back().size() + 1) list.emplace_back(p);
  return list;
}

void Stop() {
  g_player.titles.clear();
  g_player.artist.clear();
  g_player.album.clear();
  g_player.picture.clear();
  g_player.status = kPaused;
}

void Play(HKEY request) {
  std::vector<std::u16string> titles = ReadList(request, u"Titles");
  if (titles.empty()) return;
  g_player.titles = titles;
  g_player.track = 0;
  g_player.position = 0;
  g_player.artist = ReadText(request, u"Artist");
  g_player.album = ReadText(request, u"Album");
  g_player.picture = ReadText(request, u"Picture");
  g_player.status = kPlaying;
}

// The request of `phone player`, carried out and then deleted: the deletion tells the phone
// command that the values show it.
void TakeRequest() {
  HKEY request = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kRemoteKey, 0, KEY_ALL_ACCESS, &request) != ERROR_SUCCESS)
    return;
  const std::u16string command = ReadText(request, u"Command");
  if (command == u"play") {
    Play(request);
  } else if (command == u"pause") {
    g_player.status = kPaused;
  } else if (command == u"stop" || command == u"quit") {
    Stop();
  }
  RegCloseKey(request);
  WriteValues();
  RegDeleteKey(HKEY_CURRENT_USER, kRemoteKey);
  if (command == u"quit") DestroyWindow(g_player.window);
}

void Step(int by) {
  if (g_player.titles.empty()) return;
  const size_t count = g_player.titles.size();
  g_player.track = size_t((int(g_player.track) + by + int(count)) % int(count));
  g_player.position = 0;
  WriteValues();
}

void OnCommand(WPARAM id, LPARAM value) {
  switch (id) {
    case kPlayPause:
      if (g_player.titles.empty()) return;
      g_player.status = g_player.status == kPlaying ? kPaused : kPlaying;
      WriteValues();
      return;
    case kNext:
      Step(1);
      return;
    case kPrevious:
      Step(-1);
      return;
    case kSetVolume:
      g_player.volume = DWORD(std::clamp<LPARAM>(value, 0, 100));
      WriteValues();
      return;
    case kSeekForward:
      g_player.position += kSeekStepSeconds;
      return;
    case kSeekBack:
      g_player.position = std::max(0, g_player.position - kSeekStepSeconds);
      return;
    default:
      return;  // kVolumeDone: nothing left to do
  }
}

void ComeToFront() {
  ShowWindow(g_player.window, SW_SHOW);
  SetForegroundWindow(g_player.window);
  Paint();
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return 0;
    case kRemote:
      TakeRequest();
      return 0;
    case WM_SETFOCUS:
      if (wParam == 1) ComeToFront();
      return 0;
    case WM_DESTROY:
      // A player that ends plays nothing.
      Stop();
      g_player.window = nullptr;
      WriteValues();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  if (HWND running = FindWindow(kWindowName, kWindowName)) {
    PostMessage(running, kRemote, 0, 0);
    return 0;
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = Procedure;
  wc.hInstance = instance;
  wc.lpszClassName = kWindowName;
  if (!RegisterClass(&wc)) return 1;
  // Below the task bar, hidden until someone brings it to the front: it starts in the background.
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  g_player.window =
      CreateWindowEx(0, kWindowName, kWindowName, 0, work.left, work.top, work.right - work.left,
                     work.bottom - work.top, nullptr, nullptr, instance, nullptr);
  if (!g_player.window) return 2;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kValuesKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    DWORD volume = 0, size = sizeof(volume), type = 0;
    if (RegQueryValueEx(key, u"MusicVolume", nullptr, &type, reinterpret_cast<BYTE*>(&volume),
                        &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      g_player.volume = std::min<DWORD>(volume, 100);
    RegCloseKey(key);
  }
  TakeRequest();
  if (g_player.window) WriteValues();
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 0;
}
