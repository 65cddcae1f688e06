// A stand-in for a program of the device that the suite knows only by its module name and its
// top-level window: the maker's home screen Manila, a browser, a player, a camera. Its device file
// name is the module name (`phone app NAME` lays it down as \Windows\NAME). Options:
//   --class C   the window's class (default "Manila" for manila.exe, else the name without ".exe")
//   --title T   its title (default the class)
//   --behind    shown under the other windows instead of in front
// It adds "app" lines to the trace: its window made, activated or deactivated, and each key it
// gets, so that a test sees what reached it.
#include <string>
#include <vector>

#include "platform/ipc/client.h"
#include "platform/kernel/process.h"
#include "platform/platform.h"

namespace {

struct StandIn {
  HWND window = nullptr;
  std::u16string window_class;
  std::u16string title;
  bool behind = false;
};
StandIn g_app;

std::vector<std::u16string> Words(const WCHAR* line) {
  std::vector<std::u16string> words;
  std::u16string word;
  for (const WCHAR* p = line;; ++p) {
    if (*p && *p != u' ') {
      word += *p;
      continue;
    }
    if (!word.empty()) words.push_back(word);
    word.clear();
    if (!*p) return words;
  }
}

// The module's file name without its folder and ".exe": "manila" for \Windows\manila.exe.
std::u16string ModuleStem() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileName(nullptr, path, MAX_PATH);
  const WCHAR* slash = wcsrchr(path, u'\\');
  std::u16string name = slash ? slash + 1 : path;
  if (name.size() > 4 && _wcsicmp(name.c_str() + name.size() - 4, u".exe") == 0)
    name.resize(name.size() - 4);
  return name;
}

void ReadOptions() {
  std::u16string stem = ModuleStem();
  g_app.window_class = _wcsicmp(stem.c_str(), u"manila") == 0 ? u"Manila" : stem;
  std::vector<std::u16string> words = Words(GetCommandLine());
  for (size_t i = 0; i < words.size(); ++i) {
    bool has_value = i + 1 < words.size();
    if (words[i] == u"--class" && has_value)
      g_app.window_class = words[++i];
    else if (words[i] == u"--title" && has_value)
      g_app.title = words[++i];
    else if (words[i] == u"--behind")
      g_app.behind = true;
  }
  if (g_app.title.empty()) g_app.title = g_app.window_class;
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 && c != u'"' && c != u'\\' ? char(c) : '?';
  return out;
}

void Trace(const std::string& event, const std::string& more = "") {
  ipc::Call<ipc::TraceLine>(
      {"app", "\"class\":\"" + Utf8(g_app.window_class) + "\",\"event\":\"" + event + "\"" + more});
}

// A colour of its own a class, so that a screenshot tells the programs apart.
COLORREF ColourOf(const std::u16string& name) {
  uint32_t hash = 2166136261u;
  for (char16_t c : name) hash = (hash ^ c) * 16777619u;
  return RGB(40 + (hash & 0x7F), 40 + ((hash >> 8) & 0x7F), 40 + ((hash >> 16) & 0x7F));
}

void Paint() {
  if (!g_app.window || !IsWindowVisible(g_app.window)) return;
  RECT area{};
  GetClientRect(g_app.window, &area);
  HDC dc = GetDC(g_app.window);
  if (!dc) return;
  HBRUSH back = CreateSolidBrush(ColourOf(g_app.window_class));
  FillRect(dc, &area, back);
  DeleteObject(back);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawText(dc, g_app.title.c_str(), -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ReleaseDC(g_app.window, dc);
}

LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      Trace("key", ",\"vk\":" + std::to_string(wParam) +
                       ",\"up\":" + (message == WM_KEYUP ? "true" : "false"));
      return 0;
    case WM_ACTIVATE:
      Trace(LOWORD(wParam) == WA_INACTIVE ? "inactive" : "active");
      return 0;
    case WM_WINDOWPOSCHANGED:
    case WM_SIZE:
      Paint();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  ReadOptions();
  WNDCLASS wc{};
  wc.lpfnWndProc = Procedure;
  wc.hInstance = instance;
  wc.lpszClassName = g_app.window_class.c_str();
  if (!RegisterClass(&wc)) return 1;
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  g_app.window = CreateWindowEx(0, g_app.window_class.c_str(), g_app.title.c_str(), 0, work.left,
                                work.top, work.right - work.left, work.bottom - work.top, nullptr,
                                nullptr, instance, nullptr);
  if (!g_app.window) return 2;
  if (g_app.behind)
    SetWindowPos(g_app.window, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  else
    ShowWindow(g_app.window, SW_SHOW);
  Paint();
  Trace("window", g_app.behind ? ",\"behind\":true" : "");
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 0;
}
