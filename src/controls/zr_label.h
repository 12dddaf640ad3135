#pragma once

#include <string>
#include <string_view>

#include "controls/zr_control.h"

namespace corvane {

// One line of wide text drawn from the left edge, centred vertically, never bold, cut with an
// ellipsis when it does not fit. The caption is not drawn; entering and leaving only fire the
// events.
class TZrLabel : public TZrControl {
public:
  TZrLabel();

  void PaintToGraphics(Canvas& canvas) override;

  const std::u16string& WideText() const { return wide_text_; }
  void SetWideText(std::u16string_view text);

private:
  std::u16string wide_text_;
};

}  // namespace corvane
