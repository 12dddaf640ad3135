#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_host.h"
#include "controls/zr_control.h"
#include "gfx/image.h"
#include "ui/window.h"
#include "ui/ui_test_support.h"

namespace corvane::test {

// A picture of one opaque colour (0xAARRGGBB with AA = FF, so premultiplied equals straight).
std::unique_ptr<Image> SolidImage(int width, int height, uint32_t argb);

// Rows of distinct colours, to see which rows of a picture were drawn.
std::unique_ptr<Image> RowStripedImage(int width, int height);
uint32_t RowColor(int row);

// A control that draws nothing, fires its events and writes down what the mouse did to it.
class RecordingControl : public TZrControl {
public:
  void PaintToGraphics(Canvas&) override {}
  void MouseDown(MouseButton button, int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseUp(MouseButton button, int x, int y) override;
  void Click() override;
  void MouseEnter() override;
  void MouseLeave() override;

  std::vector<std::string> events;
};

// Controls on a headless window whose recompose requests are counted as the window composes.
class HostedControlsTest : public HeadlessLoopTest {
protected:
  // Delivers messages until none is queued; returns how many WM_RECOMPOSE were delivered.
  int PumpCompositions();
  void Post(uint32_t message, int x, int y);

  int compositions_ = 0;
  std::vector<uint32_t> recompose_ids_;
  Window window_{loop_, "controls test", [this](const Message& message) { OnMessage(message); }};
  ControlHost host_{window_.Handle()};

private:
  void OnMessage(const Message& message);
};

}  // namespace corvane::test
