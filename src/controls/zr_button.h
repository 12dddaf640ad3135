#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "controls/zr_control.h"
#include "gfx/image.h"

namespace corvane {

// An image-drawn push button: one picture per state stretched to its bounds, optional centred
// wide text and an optional badge in the top right corner.
class TZrButton : public TZrControl {
public:
  // Indices of the state pictures, as the skin's name suffixes "_normal", "_active", "_down",
  // "_disable".
  static constexpr int kNormal = 0;
  static constexpr int kActive = 1;
  static constexpr int kDown = 2;
  static constexpr int kDisabled = 3;
  static constexpr int kStateCount = 4;

  // 60 × 20, unchecked, no pictures, no text.
  TZrButton();

  void PaintToGraphics(Canvas& canvas) override;
  // The state picture to draw: disabled, else down, else active under the pointer, else normal.
  virtual int GetDrawState() const;

  bool Checked() const { return checked_; }
  bool Down() const { return down_; }
  bool Hover() const { return hover_; }
  void SetHover(bool hover);
  // Requests a repaint even when the value is unchanged.
  void SetChecked(bool checked);

  const std::u16string& WideText() const { return wide_text_; }
  void SetWideText(std::u16string_view text);

  // The button owns the picture from then on (none empties the slot). No repaint request.
  void SetStateImage(int index, std::unique_ptr<Image> image);
  const Image* StateImage(int index) const;

  // Borrowed: drawn, never released by the button. Whoever sets it keeps it alive for as long
  // as the button exists, or sets none first.
  void SetBadge(const Image* badge) { badge_ = badge; }
  const Image* Badge() const { return badge_; }

  // A picture file holding the four state pictures side by side (see LoadGlyphFile). A name that
  // finds no picture is stored and changes nothing else.
  const std::string& ButtonGlyph() const { return button_glyph_; }
  void SetButtonGlyph(std::string_view name);
  // Cuts the strip into four equal frames, left to right or top to bottom, which become the
  // state pictures; a remainder is left off. A strip with fewer than four pixels along the cut
  // leaves all four slots empty.
  void SplitGlyphStrip(const Image& strip, bool horizontal);

  void MouseDown(MouseButton button, int x, int y) override;
  void MouseUp(MouseButton button, int x, int y) override;
  void Click() override;
  void MouseEnter() override;
  void MouseLeave() override;

protected:
  // The shown text is WideText; the caption changes nothing.
  void CaptionChanged() override {}

private:
  void ReleaseStateImages();

  bool checked_ = false;
  bool down_ = false;
  bool hover_ = false;
  std::string button_glyph_;
  std::array<std::unique_ptr<Image>, kStateCount> state_images_;
  const Image* badge_ = nullptr;
  std::u16string wide_text_;
};

// The button whose checked state shows as the down picture; the pointer does not change its look.
class TZrCheckBox : public TZrButton {
public:
  int GetDrawState() const override;
};

}  // namespace corvane
