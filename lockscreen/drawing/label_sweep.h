// A slider label with a band of light sweeping across it: the text is rendered once in the label
// colour and once in the highlight colour, and the sweep is a series of precomputed pictures, so a
// frame of it costs two blits.
#pragma once

#include "graphics/surface.h"
#include "platform/base/types.h"

class Screen;

constexpr int kSweepPictures = 30;
// The sweep position advances by this much a frame; position / step is the picture index.
constexpr int kSweepStep = 112;
// The last position of a sweep; past it the next one starts at 0.
constexpr int kSweepEnd = 3248;

class TextReveal {
 public:
  TextReveal() = default;
  TextReveal(const TextReveal&) = delete;
  TextReveal& operator=(const TextReveal&) = delete;

  void Init(Screen& screen, int bandWidth);
  // An empty text releases every picture.
  void Render(LPCWSTR text, int height, int weight, COLORREF labelColour, COLORREF highlightColour,
              bool rightward, bool mirrored);
  void SetCentre(int x, int y);
  int GetTop() const { return top; }
  void SetTop(int y) { top = y; }
  // Index 0 is the whole text lit, 1..29 the moving band; an index past the series draws no light.
  void Draw(int dx, int dy, int sweepIndex, bool held, BYTE opacity);

  bool IsEmpty() const { return base.width == 0; }
  const Surface& BasePicture() const { return base; }
  const Surface& SweepPicture(int index) const { return sweep[index]; }

 private:
  bool RenderPicture(Surface& out, HFONT font, COLORREF colour, LPCWSTR text, bool mirrored);
  void ReleaseAll();

  Screen* screen = nullptr;
  int bandWidth = 0;
  Surface base;
  Surface sweep[kSweepPictures];
  int left = 0;
  int top = 0;
};
