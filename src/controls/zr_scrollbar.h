#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "controls/zr_control.h"
#include "gfx/image.h"

namespace corvane {

// An image-drawn vertical scroll bar: arrows step by one unit, the track pages by PageSize, the
// thumb can be dragged, the part under the pointer lights up, and OnChanged reports every change
// of Position (0 to Max - PageSize). When the arrows leave no room for a track (PixelsPerUnit
// zero or less) there is no thumb and no paging or dragging; the arrows still step.
class TZrScrollbar : public TZrControl {
public:
  static constexpr int kStateCount = 4;  // only 0 (normal) and 1 (under the pointer) are drawn

  // 20 × 100, ArrowHeight 15, PageSize 10, Max 100, Position 0; its own handlers are attached
  // to OnMouseDown, OnMouseMove, OnMouseUp and OnMouseLeave (assigning those replaces them).
  TZrScrollbar();

  void PaintToGraphics(Canvas& canvas) override;

  int Position() const { return position_; }
  // Clamped to 0 .. Max - PageSize (0 when the page is larger than Max); a change fires
  // OnChanged, then asks for a repaint.
  void SetPosition(int64_t value);
  int Max() const { return max_; }
  // Ignored unless positive. Position and PageSize stay as they are.
  void SetMax(int max);
  int PageSize() const { return page_size_; }
  // Ignored unless positive; at most Max.
  void SetPageSize(int page_size);
  int ArrowHeight() const { return arrow_height_; }
  float PixelsPerUnit() const { return pixels_per_unit_; }

  uint8_t TopArrowState() const { return top_arrow_state_; }
  uint8_t BottomArrowState() const { return bottom_arrow_state_; }
  uint8_t ThumbState() const { return thumb_state_; }
  bool Dragging() const { return dragging_; }

  // The bar owns every picture given to it; none of these asks for a repaint.
  void SetBackgroundImage(std::unique_ptr<Image> image);
  // ArrowHeight becomes the picture's height.
  void SetTopArrowImage(int state, std::unique_ptr<Image> image);
  void SetBottomArrowImage(int state, std::unique_ptr<Image> image);
  void SetThumbImage(int state, std::unique_ptr<Image> image);

  // Lights the part at y (control coordinates); a repaint when a state changed.
  void HitTest(int y);

  NotifyEvent OnChanged;

protected:
  void Resized() override { RecomputePixelsPerUnit(); }

private:
  using ImageSet = std::array<std::unique_ptr<Image>, kStateCount>;

  void BarMouseDown(int y);
  void BarMouseMove(int y);
  void BarMouseUp();
  void BarMouseLeave();

  void RecomputePixelsPerUnit();
  bool HasThumb() const { return pixels_per_unit_ > 0; }
  int ThumbOffset() const;
  int ThumbLength() const;
  bool InTopArrow(int y) const { return y < arrow_height_; }
  bool InBottomArrow(int y) const { return y > Height() - arrow_height_; }
  static void Store(ImageSet& set, int state, std::unique_ptr<Image> image);
  void DrawThumb(Canvas& canvas) const;

  bool dragging_ = false;
  int drag_anchor_ = 0;  // pointer y at the last drag step, while dragging
  int page_size_ = 10;
  int arrow_height_ = 15;
  uint8_t top_arrow_state_ = 0;
  uint8_t bottom_arrow_state_ = 0;
  uint8_t thumb_state_ = 0;
  std::unique_ptr<Image> background_image_;
  ImageSet top_arrow_images_;
  ImageSet bottom_arrow_images_;
  ImageSet thumb_images_;
  int max_ = 100;
  int position_ = 0;
  float pixels_per_unit_ = 0;
};

}  // namespace corvane
