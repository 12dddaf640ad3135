#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/gtk/face_shape.h"
#include "ui/message.h"
#include "ui/window_system.h"

namespace corvane {

// One undecorated GTK top-level window showing a face; see GtkWindowSystem.
class GtkScreenWindow final : public ScreenWindow {
public:
  GtkScreenWindow(WindowHandle input_target, std::string_view class_name, std::string_view title);
  ~GtkScreenWindow() override;
  GtkScreenWindow(const GtkScreenWindow&) = delete;
  GtkScreenWindow& operator=(const GtkScreenWindow&) = delete;

  void PushFace(const FaceView& face) override;
  PixelSize ClientSize() const override { return {width_, height_}; }
  PixelPoint Position() const override { return position_; }
  void Move(PixelPoint top_left) override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override { return visible_; }
  void Minimise() override;
  void Restore() override;
  bool IsMinimised() const override { return minimised_; }
  void Present() override;
  void SetShownInTaskbar(bool shown) override;
  void BeginMoveDrag() override;

  // Places a widget of another back end (the web view) over the face at x, y in the given size;
  // it moves, hides and goes with the window. The window holds a reference until it is destroyed.
  void AddChildWidget(GtkWidget* child, int x, int y, int width, int height);

private:
  // The left press that a move drag would start from.
  struct LeftPress {
    bool held = false;
    int x = 0;
    int y = 0;
    int root_x = 0;
    int root_y = 0;
    uint32_t time = 0;
  };

  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self);
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
  static gboolean OnLeave(GtkWidget* widget, GdkEventCrossing* event, gpointer self);
  static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
  static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void OnRealize(GtkWidget* widget, gpointer self);

  void Post(uint32_t message, MessageParam wparam, MessageParam lparam) const;
  void UpdateSurface(const FaceView& face);
  void UpdateShapes(const FaceView& face);
  void ApplyBoundingShape() const;
  void PositionChanged(PixelPoint position);

  WindowHandle input_target_;
  std::string class_name_;
  GtkWidget* window_;
  // Holds the child widgets at their places; made with the first one.
  GtkWidget* children_ = nullptr;
  // Chosen when the window is made: an RGBA visual under a compositing manager.
  bool composited_ = false;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;
  cairo_surface_t* surface_ = nullptr;
  std::vector<PixelRect> input_runs_;
  std::vector<PixelRect> shape_runs_;
  bool shapes_set_ = false;
  PixelPoint position_;
  bool visible_ = false;
  bool minimised_ = false;
  LeftPress left_press_;
};

}  // namespace corvane
