#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "controls/zr_control.h"
#include "gfx/image.h"

namespace corvane {

// An image-drawn horizontal progress bar with its percentage written over it. Invariants:
// 0 <= Min < Max and Min <= Position <= Max; a value that would break them is dropped.
class TZrProgress : public TZrControl {
public:
  TZrProgress();

  void PaintToGraphics(Canvas& canvas) override;

  int64_t Position() const { return position_; }
  int64_t Min() const { return min_; }
  int64_t Max() const { return max_; }
  // Each ignores a value equal to the current one or outside the invariants.
  void SetPosition(int64_t position);
  void SetMin(int64_t min);
  void SetMax(int64_t max);

  // Stored for the owner; the drawing does not use it.
  int BorderOffset() const { return border_offset_; }
  void SetBorderOffset(int offset) { border_offset_ = offset; }

  // The bar owns each picture from then on. No repaint request.
  void SetStepImage(std::unique_ptr<Image> image) { step_image_ = std::move(image); }
  void SetBorderImage(std::unique_ptr<Image> image) { border_image_ = std::move(image); }
  void SetBackgroundImage(std::unique_ptr<Image> image) { background_image_ = std::move(image); }
  const Image* StepImage() const { return step_image_.get(); }
  const Image* BorderImage() const { return border_image_.get(); }
  const Image* BackgroundImage() const { return background_image_.get(); }

  // Picture files (see LoadGlyphFile): the name is stored, and the picture replaces the slot's,
  // only when a picture was found. No repaint request.
  const std::string& StepGlyph() const { return step_glyph_; }
  const std::string& BorderGlyph() const { return border_glyph_; }
  const std::string& BkgGlyph() const { return bkg_glyph_; }
  void SetStepGlyph(std::string_view name);
  void SetBorderGlyph(std::string_view name);
  void SetBkgGlyph(std::string_view name);

private:
  static void LoadGlyph(std::string_view name, std::string& stored_name, std::unique_ptr<Image>& slot);
  void DrawStep(Canvas& canvas) const;

  int64_t position_ = 0;
  int64_t min_ = 0;
  int64_t max_ = 100;
  std::string step_glyph_;
  std::string border_glyph_;
  std::string bkg_glyph_;
  int border_offset_ = 0;
  std::unique_ptr<Image> step_image_;
  std::unique_ptr<Image> border_image_;
  // Held for the owner; the window's own background shows under the bar.
  std::unique_ptr<Image> background_image_;
};

}  // namespace corvane
