// phone view: the panel in a window, scaled to fit, redrawn when the panel changes; the mouse is
// the pen and the keyboard the phone's keys, sent as `phone tap/drag/key/power` send them.
// Closing the window ends the viewer, not the device. While the device is halted the window is
// black; when it is booted again the viewer follows the new boot's panel.
#include <SDL.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "phone/cli/cli.h"
#include "phone/viewer/picture.h"
#include "platform/display/panel.h"
#include "platform/kernel/process.h"
#include "platform/window/input.h"

namespace cli {
namespace {

constexpr uint32_t kFrameMs = 16;          // about 60 frames a second
constexpr uint32_t kLongPressMs = 400;     // a key held this long is sent as held
constexpr size_t kMaxStrokePoints = 9000;  // below the device's limit for one stroke
constexpr long kPingFrames = 30;           // how often to check that the device is up
constexpr const char* kTitle =
    "Varnel phone - F1/F2 soft keys, F3 send, F4 end, arrows D-pad, Enter action, "
    "PgUp/PgDn volume, P power, R soft reset, Esc back, Home home, 0-9 * #";

// The keyboard's keys as the phone's.
const std::map<SDL_Keycode, uint32_t>& PhoneKeys() {
  static const std::map<SDL_Keycode, uint32_t> keys = {
      {SDLK_F1, VK_TSOFT1},
      {SDLK_F2, VK_TSOFT2},
      {SDLK_F3, VK_TTALK},
      {SDLK_F4, VK_TEND},
      {SDLK_UP, VK_UP},
      {SDLK_DOWN, VK_DOWN},
      {SDLK_LEFT, VK_LEFT},
      {SDLK_RIGHT, VK_RIGHT},
      {SDLK_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, VK_RETURN},
      {SDLK_PAGEUP, VK_TVOLUMEUP},
      {SDLK_PAGEDOWN, VK_TVOLUMEDOWN},
      {SDLK_ESCAPE, VK_ESCAPE},
      {SDLK_HOME, VK_LWIN},
  };
  return keys;
}

// A key of the keyboard (not a typed character: '*' and '#' come as text).
bool PhoneKey(const SDL_Keysym& keysym, uint32_t* vk) {
  SDL_Keycode key = keysym.sym;
  if (key >= SDLK_0 && key <= SDLK_9) {
    if (keysym.mod & KMOD_SHIFT) return false;  // typing a symbol
    *vk = uint32_t('0' + (key - SDLK_0));
    return true;
  }
  auto it = PhoneKeys().find(key);
  if (it == PhoneKeys().end()) return false;
  *vk = it->second;
  return true;
}

using ipc::PenPoint;  // x, y, ms after the stroke began

struct Options {
  double scale = 0;  // 0: fit the screen
  std::string snapshot;
  long frames = 0;  // with a snapshot: after this many frames; 0: at SIGUSR1
};

std::atomic<bool> g_snapshot_asked{false};

void AskSnapshot(int) { g_snapshot_asked = true; }

class Viewer {
 public:
  explicit Viewer(const Options& options) : options_(options) {}
  ~Viewer() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // SDL is not shut down: the video libraries it loaded stay until the process ends, so that
    // a leak report at exit can still name them (tests/sanitizers/lsan.supp).
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  int Run();

 private:
  bool Open();
  void Resize(LONG width, LONG height);
  void FollowDevice(long frame);
  bool PanelChanged();
  void Frame();
  void OnEvent(const SDL_Event& e);
  void Key(const SDL_Keysym& keysym, bool down);
  void Typed(const char* text);
  void SendStroke();
  int Snapshot();

  Options options_;
  std::string panel_path_;
  panel::Mapping panel_;
  ino_t panel_file_ = 0;  // the boot whose panel is mapped
  bool device_up_ = true;
  std::vector<BYTE> seen_;  // the panel's pixels as last seen, then its lit flag and orientation
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  LONG width_ = 0, height_ = 0;
  bool dirty_ = true;
  bool quit_ = false;
  std::vector<PenPoint> stroke_;
  uint32_t stroke_start_ = 0;
  std::map<SDL_Keycode, uint32_t> held_;  // key -> SDL ticks when it went down
};

bool Viewer::Open() {
  panel_path_ = DeviceFolder() + "/" + panel::kFileName;
  struct stat st {};
  if (::stat(panel_path_.c_str(), &st) != 0 || !panel_.Open(panel_path_)) {
    Fail("the device has no panel");
    return false;
  }
  panel_file_ = st.st_ino;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    Fail(std::string("no display for the viewer: ") + SDL_GetError());
    return false;
  }
  // Without a display SDL falls back to drawing nowhere; only take that when asked for.
  std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
    Fail("no display for the viewer (DISPLAY is not set)");
    return false;
  }
  LONG w = panel_.LogicalWidth(), h = panel_.LogicalHeight();
  double scale = options_.scale;
  SDL_Rect bounds;
  if (scale <= 0 && SDL_GetDisplayUsableBounds(0, &bounds) == 0)
    scale = std::min({1.0, bounds.w / double(w), bounds.h / double(h)});
  if (scale <= 0) scale = 1.0;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, int(w * scale)), std::max(1, int(h * scale)),
                             SDL_WINDOW_RESIZABLE);
  renderer_ = window_ ? SDL_CreateRenderer(window_, -1, 0) : nullptr;
  if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    Fail(std::string("cannot open the viewer's window: ") + SDL_GetError());
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  Resize(w, h);
  return texture_ != nullptr;
}

// The texture and the renderer's logical size follow the panel (it turns).
void Viewer::Resize(LONG width, LONG height) {
  if (texture_) SDL_DestroyTexture(texture_);
  width_ = width;
  height_ = height;
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                               int(width), int(height));
  SDL_RenderSetLogicalSize(renderer_, int(width), int(height));
  dirty_ = true;
}

// Asks whether the device is up (every frame while it is not) and maps the panel of a new boot.
void Viewer::FollowDevice(long frame) {
  if (!device_up_ || frame % kPingFrames == 0) device_up_ = ipc::Call<ipc::Ping>().error == 0;
  struct stat st {};
  if (!device_up_ || ::stat(panel_path_.c_str(), &st) != 0 || st.st_ino == panel_file_) return;
  panel::Mapping booted;
  if (!booted.Open(panel_path_)) return;
  panel_ = std::move(booted);
  panel_file_ = st.st_ino;
  seen_.clear();
}

// Whether the panel (its pixels, whether it shows them, its orientation) differs from the last
// frame's; keeps what it saw.
bool Viewer::PanelChanged() {
  const panel::Header& h = *panel_.header();
  const BYTE* pixels = panel_.pixels();
  const size_t bytes = panel_.pixel_bytes();
  const BYTE state[2] = {BYTE(device_up_ && h.lit.load()), BYTE(h.orientation.load())};
  if (seen_.size() == bytes + 2 && std::memcmp(seen_.data(), pixels, bytes) == 0 &&
      std::memcmp(seen_.data() + bytes, state, 2) == 0)
    return false;
  seen_.assign(pixels, pixels + bytes);
  seen_.insert(seen_.end(), state, state + 2);
  return true;
}

void Viewer::Frame() {
  if (PanelChanged()) {
    picture::Rgb seen = picture::Seen(panel_);
    if (!device_up_) std::fill(seen.pixels.begin(), seen.pixels.end(), BYTE(0));
    if (seen.width != width_ || seen.height != height_) Resize(seen.width, seen.height);
    SDL_UpdateTexture(texture_, nullptr, seen.pixels.data(), int(seen.width) * 3);
    dirty_ = true;
  }
  if (!dirty_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  dirty_ = false;
}

void Viewer::SendStroke() {
  if (stroke_.size() < 2) stroke_.push_back(stroke_.back());
  ipc::Call<ipc::InputPen>({stroke_});
  stroke_.clear();
}

// A key goes down and up at its release: a short press as a press, a long one with its hold.
void Viewer::Key(const SDL_Keysym& keysym, bool down) {
  SDL_Keycode key = keysym.sym;
  if (key == SDLK_p) {
    if (down) ipc::Call<ipc::PowerButton>();
    return;
  }
  if (key == SDLK_r) {
    if (down) ipc::Call<ipc::Reset>({EWX_REBOOT});
    return;
  }
  uint32_t vk;
  if (!PhoneKey(keysym, &vk)) return;
  if (down) {
    held_.emplace(key, SDL_GetTicks());
    return;
  }
  auto it = held_.find(key);
  if (it == held_.end()) return;
  uint32_t held = SDL_GetTicks() - it->second;
  held_.erase(it);
  ipc::Call<ipc::InputKey>({vk, held >= kLongPressMs ? held : 0});
}

// '*' and '#' however the keyboard makes them: a press.
void Viewer::Typed(const char* text) {
  uint32_t vk = std::strcmp(text, "*") == 0   ? VK_TSTAR
                : std::strcmp(text, "#") == 0 ? VK_TPOUND
                                              : 0;
  if (vk) ipc::Call<ipc::InputKey>({vk, 0});
}

void Viewer::OnEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      dirty_ = true;  // exposed or resized: draw again
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (!e.key.repeat) Key(e.key.keysym, e.type == SDL_KEYDOWN);
      break;
    case SDL_TEXTINPUT:
      Typed(e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT) break;
      stroke_start_ = SDL_GetTicks();
      stroke_ = {{e.button.x, e.button.y, 0}};
      break;
    case SDL_MOUSEMOTION:
      if (!stroke_.empty() && stroke_.size() < kMaxStrokePoints)
        stroke_.push_back({e.motion.x, e.motion.y, SDL_GetTicks() - stroke_start_});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || stroke_.empty()) break;
      stroke_.push_back({e.button.x, e.button.y, SDL_GetTicks() - stroke_start_});
      SendStroke();
      break;
  }
}

// The window as rendered, saved as a PNG.
int Viewer::Snapshot() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_RenderSetLogicalSize(renderer_, 0, 0);  // read the whole output
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  std::vector<BYTE> rgb(size_t(w) * size_t(h) * 3);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0)
    return Fail(std::string("cannot read the window: ") + SDL_GetError());
  if (!picture::WritePng(options_.snapshot, w, h, rgb))
    return Fail("cannot write " + options_.snapshot);
  std::printf("{\"file\": \"%s\", \"width\": %d, \"height\": %d}\n", options_.snapshot.c_str(), w,
              h);
  return 0;
}

int Viewer::Run() {
  if (!Open()) return 1;
  std::printf("{\"viewing\": true, \"width\": %d, \"height\": %d}\n", int(width_), int(height_));
  std::fflush(stdout);
  for (long frame = 0; !quit_; ++frame) {
    FollowDevice(frame);
    SDL_Event e;
    while (SDL_PollEvent(&e)) OnEvent(e);
    Frame();
    bool snap = options_.frames ? frame + 1 >= options_.frames : g_snapshot_asked.load();
    if (!options_.snapshot.empty() && snap) return Snapshot();
    SDL_Delay(kFrameMs);
  }
  return 0;
}

bool ParseOptions(Args args, Options* options) {
  std::string scale, frames;
  bool has_scale = TakeOption(args, "--scale", &scale);
  TakeOption(args, "--snapshot", &options->snapshot);
  bool has_frames = TakeOption(args, "--frames", &frames);
  if (!args.empty()) return false;
  char* end = nullptr;
  if (has_scale) {
    options->scale = std::strtod(scale.c_str(), &end);
    if (*end || options->scale <= 0 || options->scale > 8) return false;
  }
  if (has_frames) {
    options->frames = std::strtol(frames.c_str(), &end, 10);
    if (*end || options->frames < 1 || options->frames > 100000) return false;
  }
  return has_frames ? !options->snapshot.empty() : true;
}

}  // namespace

int View(Args args) {
  Options options;
  if (!ParseOptions(args, &options))
    return Fail("usage: phone view [--scale S] [--snapshot FILE.png [--frames N]]");
  if (!ConnectAsTool()) return 1;
  // A snapshot without a frame count is taken when the viewer is asked (kill -USR1).
  ::signal(SIGUSR1, AskSnapshot);
  Viewer viewer(options);
  return viewer.Run();
}

}  // namespace cli
