// phone key NAME [--hold MS], phone tap X Y, phone drag X1 Y1 X2 Y2 [--ms N].
#include <algorithm>
#include <cstdlib>
#include <map>

#include "phone/cli/cli.h"
#include "platform/window/input.h"

namespace cli {
namespace {

constexpr uint32_t kDragStepMs = 20;  // a drag's moves come this often
constexpr uint32_t kDefaultDragMs = 300;

// The keypad by name; digits are their own characters.
const std::map<std::string, uint32_t>& KeyNames() {
  static const std::map<std::string, uint32_t> names = {
      {"send", VK_TTALK},      {"end", VK_TEND},
      {"softleft", VK_TSOFT1}, {"softright", VK_TSOFT2},
      {"volup", VK_TVOLUMEUP}, {"voldown", VK_TVOLUMEDOWN},
      {"up", VK_UP},           {"down", VK_DOWN},
      {"left", VK_LEFT},       {"right", VK_RIGHT},
      {"action", VK_RETURN},   {"power", VK_OFF},
      {"star", VK_TSTAR},      {"hash", VK_TPOUND},
      {"home", VK_LWIN},       {"back", VK_ESCAPE},
  };
  return names;
}

bool KeyCode(const std::string& name, uint32_t* vk) {
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    *vk = uint32_t(name[0]);
    return true;
  }
  auto it = KeyNames().find(name);
  if (it == KeyNames().end()) return false;
  *vk = it->second;
  return true;
}

// A whole number in [0, max]; false for anything else.
bool Number(const std::string& text, long long min, long long max, long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || v < min || v > max) return false;
  *value = v;
  return true;
}

bool Point(const std::string& x, const std::string& y, int32_t* px, int32_t* py) {
  long long vx, vy;
  if (!Number(x, -32768, 32767, &vx) || !Number(y, -32768, 32767, &vy)) return false;
  *px = int32_t(vx);
  *py = int32_t(vy);
  return true;
}

using ipc::PenPoint;

int SendPen(const std::vector<PenPoint>& points) { return Ask<ipc::InputPen>({points}); }

}  // namespace

int Key(Args args) {
  std::string hold_text = "0";
  TakeOption(args, "--hold", &hold_text);
  long long hold;
  uint32_t vk;
  if (args.size() != 1 || !Number(hold_text, 0, 600000, &hold))
    return Fail("usage: phone key NAME [--hold MS]");
  if (!KeyCode(args[0], &vk)) {
    std::string known = "0-9";
    for (auto& [name, code] : KeyNames()) known += ", " + name;
    return Fail("unknown key \"" + args[0] + "\" (keys: " + known + ")");
  }
  return Ask<ipc::InputKey>({vk, uint32_t(hold)});
}

int Tap(Args args) {
  int32_t x, y;
  if (args.size() != 2 || !Point(args[0], args[1], &x, &y)) return Fail("usage: phone tap X Y");
  return SendPen({{x, y, 0}, {x, y, 0}});
}

// The pen goes down at the first point, moves in steps along the line and comes up at the last.
int Drag(Args args) {
  std::string ms_text = std::to_string(kDefaultDragMs);
  TakeOption(args, "--ms", &ms_text);
  int32_t x1, y1, x2, y2;
  long long ms;
  if (args.size() != 4 || !Point(args[0], args[1], &x1, &y1) ||
      !Point(args[2], args[3], &x2, &y2) || !Number(ms_text, 0, 600000, &ms))
    return Fail("usage: phone drag X1 Y1 X2 Y2 [--ms N]");
  uint32_t steps = std::max<uint32_t>(1, uint32_t(ms) / kDragStepMs);
  std::vector<PenPoint> points{{x1, y1, 0}};
  for (uint32_t i = 1; i <= steps; ++i) {
    int32_t x = x1 + int32_t(int64_t(x2 - x1) * i / steps);
    int32_t y = y1 + int32_t(int64_t(y2 - y1) * i / steps);
    points.push_back({x, y, uint32_t(ms * i / steps)});
  }
  points.push_back({x2, y2, uint32_t(ms)});
  return SendPen(points);
}

}  // namespace cli
