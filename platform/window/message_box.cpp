// MessageBox: a top-level "Dialog" window titled with the caption, drawn as a box centred on the
// screen, and a modal loop on the calling thread until it is answered (a tap on a button, or
// phoned's WM_COMMAND with the button's answer) or it gets WM_CLOSE.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "platform/shell/draw.h"
#include "platform/window/local.h"

namespace window {
namespace {

// Shows a modal question box and returns the number of the chosen answer. The type flags pick the
// buttons, the text is measured to size the box, and the result sits in an OpenBox on MessageBox's
// stack. The window procedure reaches that OpenBox through a map keyed by window handle and
// guarded by BoxLock, so the entry has to exist before the loop starts and be gone before the
// stack frame ends. Taps, commands and closing all end in SetAnswer, and the loop checks for a
// non-zero answer before it waits for each message.
struct Button {
  const char16_t* text;
  int answer;
};

std::vector<Button> ButtonsFor(UINT type) {
  // The mask drops the icon, default-button and topmost bits: 0x00040004 becomes 4, so Yes and No.
  // MB_OK and unlisted types reach the final return, so the list is never empty and CloseAnswer
  // may call back().
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {{u"OK", IDOK}, {u"Cancel", IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
      return {{u"Abort", IDABORT}, {u"Retry", IDRETRY}, {u"Ignore", IDIGNORE}};
    case MB_YESNOCANCEL:
      return {{u"Yes", IDYES}, {u"No", IDNO}, {u"Cancel", IDCANCEL}};
    case MB_YESNO:
      return {{u"Yes", IDYES}, {u"No", IDNO}};
    case MB_RETRYCANCEL:
      return {{u"Retry", IDRETRY}, {u"Cancel", IDCANCEL}};
  }
  return {{u"OK", IDOK}};
}

// Closing a box answers Cancel when it has that button, else OK, else its last button.
int CloseAnswer(const std::vector<Button>& buttons) {
  // The wanted answers form the outer loop, so Cancel beats OK wherever the buttons stand. Yes/No
  // has neither and closes as IDNO (7).
  for (int wanted : {IDCANCEL, IDOK})
    for (const Button& b : buttons)
      if (b.answer == wanted) return wanted;
  return buttons.back().answer;
}

// Sizes at 96 dpi.
constexpr int kMargin = 12;
constexpr int kCaptionHeight = 22;
constexpr int kPadding = 8;
constexpr int kButtonHeight = 26;
constexpr int kCaptionText = 12;
constexpr int kBodyText = 12;
constexpr COLORREF kCaptionColour = RGB(24, 64, 128);
constexpr COLORREF kBodyColour = RGB(240, 240, 240);
constexpr COLORREF kInkColour = RGB(0, 0, 0);
constexpr COLORREF kButtonColour = RGB(210, 214, 222);
constexpr COLORREF kEdgeColour = RGB(90, 90, 90);

// Where the box and its parts lie: the box in screen coordinates, the parts in the box's.
struct Layout {
  RECT box;
  RECT caption;
  RECT text;
  std::vector<RECT> buttons;
  int scale_dpi;
};

// Multiplies before dividing to keep the fraction until the end, then truncates: 12 at 120 dpi is
// 1440 / 96 = 15.
int Scaled(int at96, int dpi) { return at96 * dpi / 96; }

Layout LayOut(const std::u16string& text, size_t button_count) {
  Layout l{};
  HDC screen = GetDC(nullptr);
  int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  l.scale_dpi = dpi > 0 ? dpi : 96;
  auto s = [&](int at96) { return Scaled(at96, l.scale_dpi); };
  int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  // The box spans the screen less a margin on each side, but never less than 120 scaled units. A
  // 320-pixel screen at 96 dpi gives 320 - 24 = 296.
  int width = std::max(s(120), screen_w - 2 * s(kMargin));
  int text_w = width - 2 * s(kPadding);
  HDC measure = CreateCompatibleDC(nullptr);
  int text_h =
      std::max(s(kBodyText), shelldraw::TextHeight(measure, text, text_w, s(kBodyText), false));
  DeleteDC(measure);
  // The three paddings lie above the text, between text and buttons, and below the buttons. One
  // 12-pixel line at 96 dpi needs 22 + 24 + 12 + 26 = 84.
  int height = s(kCaptionHeight) + 3 * s(kPadding) + text_h + s(kButtonHeight);
  // Long text is cut to the screen height here. The buttons are placed from the bottom edge, so
  // the text area shrinks and they stay inside the box.
  height = std::min(height, std::max(s(80), screen_h - 2 * s(kMargin)));
  int left = (screen_w - width) / 2, top = std::max(0, (screen_h - height) / 2);
  l.box = RECT{left, top, left + width, top + height};
  l.caption = RECT{0, 0, width, s(kCaptionHeight)};
  int buttons_top = height - s(kPadding) - s(kButtonHeight);
  l.text = RECT{s(kPadding), s(kCaptionHeight) + s(kPadding), width - s(kPadding),
                buttons_top - s(kPadding)};
  // At least one column, which keeps the division below from dividing by zero.
  int n = int(std::max<size_t>(1, button_count));
  int gap = s(kPadding);
  // n buttons have n + 1 gaps around them. With width 296, gap 8 and two buttons, each is (296 -
  // 24) / 2 = 136 wide, at x 8 and 152.
  int button_w = (width - gap * (n + 1)) / n;
  for (int i = 0; i < n; ++i) {
    int x = gap + i * (button_w + gap);
    l.buttons.push_back(RECT{x, buttons_top, x + button_w, buttons_top + s(kButtonHeight)});
  }
  return l;
}

struct OpenBox {
  int close_answer;
  std::vector<Button> buttons;
  Layout layout;
  // 0 means not answered yet; the button answers start at IDOK (1), so they can't be mistaken for
  // it.
  int answer = 0;
};

void Paint(HWND hwnd, const OpenBox& box, const std::u16string& caption,
           const std::u16string& text) {
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  const Layout& l = box.layout;
  auto s = [&](int at96) { return Scaled(at96, l.scale_dpi); };
  // layout.box is in screen coordinates, while the DC starts at the window's own corner, so only
  // its size is used.
  RECT all{0, 0, l.box.right - l.box.left, l.box.bottom - l.box.top};
  shelldraw::Fill(dc, all, kBodyColour);
  shelldraw::Fill(dc, l.caption, kCaptionColour);
  RECT caption_text{l.caption.left + s(kPadding), l.caption.top, l.caption.right - s(kPadding),
                    l.caption.bottom};
  shelldraw::Text(dc, caption, caption_text, s(kCaptionText), true, RGB(255, 255, 255),
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  shelldraw::Text(dc, text, l.text, s(kBodyText), false, kInkColour, DT_LEFT | DT_WORDBREAK);
  for (size_t i = 0; i < box.buttons.size() && i < l.buttons.size(); ++i) {
    shelldraw::Fill(dc, l.buttons[i], kButtonColour);
    shelldraw::Frame(dc, l.buttons[i], kEdgeColour);
    shelldraw::Text(dc, box.buttons[i].text, l.buttons[i], s(kBodyText), true, kInkColour,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  // Drawn last, because the body and caption fills cover the outer edge.
  shelldraw::Frame(dc, all, kEdgeColour);
  ReleaseDC(hwnd, dc);
}

std::mutex& BoxLock() {
  // Allocated once and never freed, so it stays usable while static objects are destroyed at exit.
  // It guards the map and the answer in each registered box.
  static auto* lock = new std::mutex;
  return *lock;
}

std::map<HWND, OpenBox*>& Boxes() {
  static auto* boxes = new std::map<HWND, OpenBox*>;
  return *boxes;
}

// The first answer stands and later ones are dropped. The lock is held through the write, so the
// box can't be unregistered and leave the stack in between. When closing is true, the answer
// argument is ignored.
void SetAnswer(HWND hwnd, int answer, bool closing) {
  std::lock_guard<std::mutex> guard(BoxLock());
  auto it = Boxes().find(hwnd);
  if (it == Boxes().end() || it->second->answer) return;
  it->second->answer = closing ? it->second->close_answer : answer;
}

// The answer of the button at a point of the box (client coordinates), or 0.
int ButtonAt(HWND hwnd, LPARAM lparam) {
  // The int16_t cast keeps the sign of points left of or above the box: 0xFFFE becomes -2, not
  // 65534.
  int x = int(int16_t(LOWORD(lparam))), y = int(int16_t(HIWORD(lparam)));
  std::lock_guard<std::mutex> guard(BoxLock());
  auto it = Boxes().find(hwnd);
  if (it == Boxes().end()) return 0;
  const OpenBox& box = *it->second;
  for (size_t i = 0; i < box.buttons.size() && i < box.layout.buttons.size(); ++i) {
    const RECT& r = box.layout.buttons[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return box.buttons[i].answer;
  }
  return 0;
}

LRESULT BoxProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONUP) {
    // ButtonAt has released BoxLock by the time SetAnswer takes it; a std::mutex can't be locked
    // twice by one thread.
    if (int answer = ButtonAt(hwnd, lparam)) SetAnswer(hwnd, answer, false);
    return 0;
  }
  if (message == WM_COMMAND && wparam >= IDOK && wparam <= IDNO) {
    SetAnswer(hwnd, int(wparam), false);
    return 0;
  }
  // Only records the answer. DefWindowProc would destroy the window here, while MessageBox still
  // has to leave its loop and destroy it itself.
  if (message == WM_CLOSE) {
    SetAnswer(hwnd, 0, true);
    return 0;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

bool RegisterBoxClass() {
  // A function-local static registers the class on the first call only; a second RegisterClass
  // with this name would fail.
  static const bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = BoxProcedure;
    wc.lpszClassName = u"Dialog";
    return RegisterClass(&wc) != 0;
  }();
  return registered;
}

void Announce(HWND hwnd, LPCWSTR caption, LPCWSTR text, const std::vector<Button>& buttons) {
  ipc::WindowBoxOpen::Args box{Handle(hwnd), caption ? caption : u"", text ? text : u"", {}};
  for (const Button& b : buttons) box.buttons.push_back({b.text, uint32_t(b.answer)});
  Request<ipc::WindowBoxOpen>(box);
}

// Call only while the window is registered: operator[] would insert a null pointer for an unknown
// handle and then read through it.
int AnswerOf(HWND hwnd) {
  std::lock_guard<std::mutex> guard(BoxLock());
  return Boxes()[hwnd]->answer;
}

}  // namespace
}  // namespace window

using namespace window;

int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  RegisterBoxClass();
  std::vector<Button> buttons = ButtonsFor(type);
  const std::u16string shown_caption = caption ? caption : u"Error";
  const std::u16string shown_text = text ? text : u"";
  OpenBox box{CloseAnswer(buttons), buttons, LayOut(shown_text, buttons.size())};
  DWORD ex_style = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
  const RECT& at = box.layout.box;
  HWND hwnd = CreateWindowEx(ex_style, u"Dialog", shown_caption.c_str(), WS_POPUP | WS_CAPTION,
                             at.left, at.top, at.right - at.left, at.bottom - at.top, owner,
                             nullptr, nullptr, nullptr);
  if (!hwnd) return 0;
  // Ties the map entry to this scope, so every return below removes it. It is declared after box
  // and so destroyed first, which means the map never points at a dead OpenBox.
  struct Registration {
    HWND hwnd;
    Registration(HWND h, OpenBox* box) : hwnd(h) {
      std::lock_guard<std::mutex> guard(BoxLock());
      Boxes()[hwnd] = box;
    }
    ~Registration() {
      std::lock_guard<std::mutex> guard(BoxLock());
      Boxes().erase(hwnd);
    }
  } registration(hwnd, &box);
  Announce(hwnd, shown_caption.c_str(), shown_text.c_str(), buttons);
  ShowWindow(hwnd, SW_SHOW);
  Paint(hwnd, box, shown_caption, shown_text);
  MSG msg;
  while (!AnswerOf(hwnd)) {
    // No window filter, so the thread's other windows keep getting their messages while the box is
    // open.
    BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(int(msg.wParam));  // the loop outside ends too
      SetAnswer(hwnd, 0, true);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  DestroyWindow(hwnd);
  return box.answer;
}
