#include "ui/gtk/gtk_screen_window.h"

#include <cmath>
#include <utility>

#include "ui/messages.h"
#include "ui/post_message.h"

// Last: X's headers define macros that clash with names in the others.
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

namespace corvane {
namespace {

// Without a compositing manager a pixel is either drawn or not: the face's shape is its part that
// is at least half opaque, so faint shadows and smoothed edges do not show as dark fringes.
constexpr uint8_t kShapeMinAlpha = 128;
// Clicks pass through only where the face is fully transparent.
constexpr uint8_t kInputMinAlpha = 1;

cairo_region_t* RegionOf(const std::vector<PixelRect>& runs) {
  std::vector<cairo_rectangle_int_t> rectangles;
  rectangles.reserve(runs.size());
  for (const PixelRect& run : runs) rectangles.push_back({run.x, run.y, run.width, run.height});
  return cairo_region_create_rectangles(rectangles.data(), static_cast<int>(rectangles.size()));
}

int Pixel(double coordinate) { return static_cast<int>(std::floor(coordinate)); }

}  // namespace

GtkScreenWindow::GtkScreenWindow(WindowHandle input_target, std::string_view class_name, std::string_view title)
    : input_target_(input_target), class_name_(class_name), window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, std::string(title).c_str());
  gtk_window_set_decorated(window, FALSE);
  gtk_window_set_resizable(window, FALSE);
  gtk_widget_set_app_paintable(window_, TRUE);
  GdkScreen* screen = gtk_widget_get_screen(window_);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  composited_ = rgba != nullptr && gdk_screen_is_composited(screen);
  if (composited_) gtk_widget_set_visual(window_, rgba);
  gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_LEAVE_NOTIFY_MASK | GDK_STRUCTURE_MASK);
  g_signal_connect(window_, "draw", G_CALLBACK(OnDraw), this);
  g_signal_connect(window_, "button-press-event", G_CALLBACK(OnButton), this);
  g_signal_connect(window_, "button-release-event", G_CALLBACK(OnButton), this);
  g_signal_connect(window_, "motion-notify-event", G_CALLBACK(OnMotion), this);
  g_signal_connect(window_, "leave-notify-event", G_CALLBACK(OnLeave), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  g_signal_connect_after(window_, "realize", G_CALLBACK(OnRealize), this);
}

GtkScreenWindow::~GtkScreenWindow() {
  g_signal_handlers_disconnect_by_data(window_, this);
  gtk_widget_destroy(window_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void GtkScreenWindow::PushFace(const FaceView& face) {
  UpdateSurface(face);
  UpdateShapes(face);
  if (face.width != width_ || face.height != height_) {
    width_ = face.width;
    height_ = face.height;
    gtk_widget_set_size_request(window_, width_, height_);
    gtk_window_resize(GTK_WINDOW(window_), width_, height_);
  }
  gtk_widget_queue_draw(window_);
}

void GtkScreenWindow::UpdateSurface(const FaceView& face) {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  // A screen that cannot blend gets the colours without alpha; the shape does the rest.
  if (composited_) {
    pixels_.assign(face.pixels.begin(), face.pixels.end());
  } else {
    pixels_ = UnpremultipliedFace(face);
  }
  if (face.width <= 0 || face.height <= 0) return;
  surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()),
                                                 composited_ ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                 face.width, face.height, face.width * 4);
}

// Kept by the widget and given to its X window whenever that is made; the bounding shape reaches
// the screen once the window is mapped.
void GtkScreenWindow::UpdateShapes(const FaceView& face) {
  std::vector<PixelRect> input = FaceRegion(face, kInputMinAlpha);
  if (input != input_runs_ || !shapes_set_) {
    input_runs_ = std::move(input);
    cairo_region_t* region = RegionOf(input_runs_);
    gtk_widget_input_shape_combine_region(window_, region);
    cairo_region_destroy(region);
  }
  if (!composited_) {
    std::vector<PixelRect> shape = FaceRegion(face, kShapeMinAlpha);
    if (shape != shape_runs_ || !shapes_set_) {
      shape_runs_ = std::move(shape);
      ApplyBoundingShape();
    }
  }
  shapes_set_ = true;
}

// Straight on the X window: GTK's own bounding shape of a top-level does not reach the server.
// The shape stays with the X window; it is given again when that is made.
void GtkScreenWindow::ApplyBoundingShape() const {
  GdkWindow* window = gtk_widget_get_window(window_);
  if (composited_ || window == nullptr || !GDK_IS_X11_WINDOW(window)) return;
  std::vector<XRectangle> rectangles;
  rectangles.reserve(shape_runs_.size());
  for (const PixelRect& run : shape_runs_) {
    rectangles.push_back({static_cast<short>(run.x), static_cast<short>(run.y), static_cast<unsigned short>(run.width),
                          static_cast<unsigned short>(run.height)});
  }
  XShapeCombineRectangles(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), ShapeBounding, 0, 0,
                          rectangles.data(), static_cast<int>(rectangles.size()), ShapeSet, YXBanded);
}

void GtkScreenWindow::Move(PixelPoint top_left) {
  gtk_window_move(GTK_WINDOW(window_), top_left.x, top_left.y);
  PositionChanged(top_left);
}

void GtkScreenWindow::PositionChanged(PixelPoint position) {
  if (position == position_) return;
  position_ = position;
  Post(WM_MOVE, 0, PointParam(position.x, position.y));
}

void GtkScreenWindow::Show() {
  visible_ = true;
  gtk_widget_show(window_);
}

void GtkScreenWindow::Hide() {
  visible_ = false;
  gtk_widget_hide(window_);
}

void GtkScreenWindow::Minimise() { gtk_window_iconify(GTK_WINDOW(window_)); }
void GtkScreenWindow::Restore() { gtk_window_deiconify(GTK_WINDOW(window_)); }
void GtkScreenWindow::Present() { gtk_window_present(GTK_WINDOW(window_)); }

void GtkScreenWindow::SetShownInTaskbar(bool shown) {
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), shown ? FALSE : TRUE);
}

void GtkScreenWindow::BeginMoveDrag() {
  // The press may have been released while its message waited in the queue: then it was a click.
  if (!left_press_.held) return;
  // The window system's move takes the button's release, so the controls hear it now.
  left_press_.held = false;
  Post(WM_LBUTTONUP, 0, PointParam(left_press_.x, left_press_.y));
  gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, left_press_.root_x, left_press_.root_y, left_press_.time);
}

void GtkScreenWindow::AddChildWidget(GtkWidget* child, int x, int y, int width, int height) {
  if (children_ == nullptr) {
    children_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), children_);
    gtk_widget_show(children_);
  }
  gtk_widget_set_size_request(child, width, height);
  gtk_fixed_put(GTK_FIXED(children_), child, x, y);
}

void GtkScreenWindow::Post(uint32_t message, MessageParam wparam, MessageParam lparam) const {
  PostMessage(input_target_, message, wparam, lparam);
}

gboolean GtkScreenWindow::OnDraw(GtkWidget* /*widget*/, cairo_t* cr, gpointer self) {
  auto& window = *static_cast<GtkScreenWindow*>(self);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  if (window.surface_ != nullptr) {
    cairo_set_source_surface(cr, window.surface_, 0, 0);
  } else {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
  }
  cairo_paint(cr);
  // The window's own handler then draws the child widgets over the face.
  return FALSE;
}

gboolean GtkScreenWindow::OnButton(GtkWidget* /*widget*/, GdkEventButton* event, gpointer self) {
  auto& window = *static_cast<GtkScreenWindow*>(self);
  // A double click arrives as two presses and an extra event that is not passed on.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  const bool press = event->type == GDK_BUTTON_PRESS;
  const int x = Pixel(event->x);
  const int y = Pixel(event->y);
  uint32_t message = 0;
  if (event->button == 1) {
    message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (press) {
      window.left_press_ = {true, x, y, Pixel(event->x_root), Pixel(event->y_root), event->time};
    } else if (!window.left_press_.held) {
      return TRUE;  // its release was already passed on when a move drag began
    } else {
      window.left_press_.held = false;
    }
  } else if (event->button == 3) {
    message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  } else {
    return TRUE;
  }
  window.Post(message, 0, PointParam(x, y));
  return TRUE;
}

gboolean GtkScreenWindow::OnMotion(GtkWidget* /*widget*/, GdkEventMotion* event, gpointer self) {
  static_cast<GtkScreenWindow*>(self)->Post(WM_MOUSEMOVE, 0, PointParam(Pixel(event->x), Pixel(event->y)));
  return TRUE;
}

gboolean GtkScreenWindow::OnLeave(GtkWidget* /*widget*/, GdkEventCrossing* event, gpointer self) {
  if (event->detail != GDK_NOTIFY_INFERIOR) static_cast<GtkScreenWindow*>(self)->Post(WM_MOUSELEAVE, 0, 0);
  return FALSE;
}

gboolean GtkScreenWindow::OnConfigure(GtkWidget* /*widget*/, GdkEventConfigure* event, gpointer self) {
  static_cast<GtkScreenWindow*>(self)->PositionChanged({event->x, event->y});
  return FALSE;
}

gboolean GtkScreenWindow::OnWindowState(GtkWidget* /*widget*/, GdkEventWindowState* event, gpointer self) {
  auto& window = *static_cast<GtkScreenWindow*>(self);
  if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) return FALSE;
  const bool minimised = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (minimised == window.minimised_) return FALSE;
  window.minimised_ = minimised;
  window.Post(WM_SIZE, minimised ? SIZE_MINIMIZED : SIZE_RESTORED, 0);
  return FALSE;
}

gboolean GtkScreenWindow::OnDelete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
  // The window logic decides; the window stays until it is destroyed.
  static_cast<GtkScreenWindow*>(self)->Post(WM_CLOSE, 0, 0);
  return TRUE;
}

void GtkScreenWindow::OnRealize(GtkWidget* widget, gpointer self) {
  auto& window = *static_cast<GtkScreenWindow*>(self);
  window.ApplyBoundingShape();
  // The class name is how a second start and the desktop know the window.
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return;
  std::string& name = window.class_name_;
  XClassHint hint{name.data(), name.data()};
  XSetClassHint(GDK_WINDOW_XDISPLAY(gdk_window), GDK_WINDOW_XID(gdk_window), &hint);
}

}  // namespace corvane
