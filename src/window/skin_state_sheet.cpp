/*
 * Renders a reference image of the launcher's skinned controls. It builds its own controls on a
 * host with an empty window handle, places the skin's pictures on them, gives them fixed sizes and
 * sample texts, and then paints each control several times in a row of captioned cells, one cell
 * per state. SheetWriter keeps a running y position down a page of fixed size, and
 * RenderControlStates finally cuts the page to the height actually used.
 */
#include "window/skin_state_sheet.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "controls/control_host.h"
#include "controls/zr_label.h"
#include "platform/codepage.h"
#include "window/skin_placement.h"

namespace corvane {
namespace {

constexpr int kWidth = 1480;
constexpr int kMaxHeight = 2400;
constexpr int kMargin = 16;
constexpr int kTitleWidth = 150;
constexpr int kGap = 18;
constexpr int kCaption = 18;
// These are 0x00BBGGRR: kYellow sets red and green to 0xFF and blue to 0. The sheet's own text
// colours are 0xAARRGGBB with full alpha.
constexpr uint32_t kYellow = 0x0000FFFF;  // font colours: red in the low byte
constexpr uint32_t kWhite = 0x00FFFFFF;

// Draws rows of captioned cells down the sheet.
class SheetWriter {
public:
  explicit SheetWriter(Image& sheet) : sheet_(sheet), canvas_(sheet) {
    canvas_.FillRect({0, 0, static_cast<float>(sheet.Width()), static_cast<float>(sheet.Height())}, 0xFF202329);
  }

  void Heading(const char* text) {
    Write(text, {kMargin, static_cast<float>(y_), kWidth, 30}, 14, 0xFFF2F4F8);
    y_ += 40;
  }

  // One row: each cell puts its control at the given place, draws it and names the state.
  void Row(const char* title, TZrControl& control, const std::vector<std::pair<const char*, std::function<void()>>>& states) {
    Write(title, {kMargin, static_cast<float>(y_), kTitleWidth - 10, 16}, 9, 0xFFE8ECF2);
    int x = kMargin + kTitleWidth;
    for (const auto& [caption, set_state] : states) {
      // Setters are never undone between cells, so each cell shows every setter of the row so far:
      // the pressed button is also under the pointer, and the disabled one is both.
      set_state();
      control.SetBounds(x, y_, control.Width(), control.Height());
      control.PaintToGraphics(canvas_);
      Write(caption, {static_cast<float>(x), static_cast<float>(y_ + control.Height() + 2), 200, 15}, 9, 0xFF9AA3B2);
      // Each cell advances by at least 90 px plus the gap, so captions of narrow controls do not
      // overlap: ZrClose at 36 px steps 90 + 18 = 108 px, and ZrStart at 103 px steps 121 px.
      x += std::max(control.Width(), 90) + kGap;
    }
    // The row height comes from the control after its last state; for ZrStart, 102 + 18 + 18 moves
    // y down 138 px.
    y_ += control.Height() + kCaption + kGap;
  }

  // Clamped to the page, so the final CopyArea never asks for more than the 2400 px drawn; rows
  // past that are cut off.
  int Height() const { return std::min(y_ + kMargin, sheet_.Height()); }

private:
  void Write(const char* utf8, RectF box, int points, uint32_t argb) {
    TextStyle style;
    style.font.face = "微软雅黑";
    style.font.point_size = points;
    style.font.bold = true;
    style.argb = argb;
    style.horizontal = TextAlign::kNear;
    canvas_.DrawText(Utf8ToWide(utf8), box, style);
  }

  Image& sheet_;
  Canvas canvas_;
  int y_ = kMargin;
};

// The lambdas keep a reference to button, which must outlive the returned list.
std::vector<std::pair<const char*, std::function<void()>>> ButtonStates(TZrButton& button, bool with_disabled) {
  std::vector<std::pair<const char*, std::function<void()>>> states = {
      {"normal", [] {}},
      {"under the pointer", [&button] { button.SetHover(true); }},
      {"pressed", [&button] { button.MouseDown(MouseButton::kLeft, 1, 1); }},
  };
  if (with_disabled) states.emplace_back("disabled", [&button] { button.SetEnabled(false); });
  return states;
}

struct Controls {
  // host is declared first so that it is built before every member that calls Create on it.
  ControlHost host{WindowHandle{}};
  TZrButton& start = host.Create<TZrButton>();
  TZrProgress& total = host.Create<TZrProgress>();
  TZrProgress& item = host.Create<TZrProgress>();
  TZrButton& close = host.Create<TZrButton>();
  std::array<TZrButton*, 4> links = {&host.Create<TZrButton>(), &host.Create<TZrButton>(), &host.Create<TZrButton>(),
                                     &host.Create<TZrButton>()};
  TZrPicture& current_frame = host.Create<TZrPicture>();
  TZrPicture& last_frame = host.Create<TZrPicture>();
  TZrButton& select = host.Create<TZrButton>();
  TZrScrollbar& scrollbar = host.Create<TZrScrollbar>();
  TZrButton& minimise = host.Create<TZrButton>();
  TZrPicture& current = host.Create<TZrPicture>();
  TZrPicture& last = host.Create<TZrPicture>();
  TZrPicture& god_girl = host.Create<TZrPicture>();
  TZrButton& enter = host.Create<TZrButton>();
  TZrCheckBox& voice = host.Create<TZrCheckBox>();
  TZrButton& zone = host.Create<TZrButton>();
  TZrButton& recommended = host.Create<TZrButton>();
  TZrLabel& status = host.Create<TZrLabel>();

  SkinnedControls Refs() {
    return {start, total, item, close, links, current_frame, last_frame, select, scrollbar, minimise, current, last,
            god_girl, enter, voice};
  }
};

// Sizes and texts as the window gives them.
void Arrange(Controls& c, const WindowPictures& pictures) {
  // These bounds are set after PlaceSkinImages, so for the controls listed here they replace any
  // earlier size.
  c.start.SetBounds(0, 0, 103, 102);
  c.close.SetBounds(0, 0, 36, 35);
  c.minimise.SetBounds(0, 0, 41, 43);
  for (TZrButton* link : c.links) link->SetBounds(0, 0, 66, 19);
  c.voice.SetBounds(0, 0, 114, 16);
  for (TZrProgress* bar : {&c.total, &c.item}) {
    bar->SetBounds(0, 0, 422, 12);
    bar->SetFontColor(kWhite);
  }
  c.scrollbar.SetHeight(81);
  c.scrollbar.SetMax(4);
  c.scrollbar.SetPageSize(2);
  c.status.SetBounds(0, 0, 446, 18);
  c.status.SetFontColor(0x00C0C0C0);
  c.status.SetWideText(u"正在下载 data\\maps\\worldmap.pak          下载速度： 512.00 KB/S");
  c.zone.SetFontColor(kYellow);
  c.zone.SetWideText(u"电信一区");
  // Badges are only lent: WindowPictures keeps owning them and must stay alive while the rows are
  // drawn.
  c.zone.SetBadge(pictures.recommended_badge.get());
  ControlFont bold = c.recommended.Font();
  bold.bold = true;
  bold.color = 0;
  c.recommended.SetFont(bold);
  c.recommended.SetWideText(u"双线新区");
  c.recommended.SetBadge(pictures.new_badge.get());
}

void DrawRows(SheetWriter& sheet, Controls& c) {
  sheet.Row("ZrStart", c.start, ButtonStates(c.start, true));
  sheet.Row("btnEnterGame", c.enter, ButtonStates(c.enter, true));
  sheet.Row("ZrClose", c.close, ButtonStates(c.close, false));
  sheet.Row("Zrmin", c.minimise, ButtonStates(c.minimise, false));
  const char* const link_names[] = {"ZrBtn1", "ZrBtn2", "ZrBtn3", "ZrBtn4"};
  for (size_t i = 0; i < 4; ++i) sheet.Row(link_names[i], *c.links[i], ButtonStates(*c.links[i], false));
  sheet.Row("btnSelServer", c.select, ButtonStates(c.select, false));
  sheet.Row("cbVoice", c.voice,
            {{"unchecked", [] {}}, {"checked", [&] { c.voice.SetChecked(true); }}});
  sheet.Row("zone button", c.zone, ButtonStates(c.zone, false));
  sheet.Row("recommended zone", c.recommended, ButtonStates(c.recommended, false));
  // Position 375 of a maximum of 1000 gives the 37.5 % cell, and 1000 gives the 100 % cell.
  sheet.Row("ZrPTotal", c.total, {{"0 %", [&] { c.total.SetMax(1000); }}, {"37.5 %", [&] { c.total.SetPosition(375); }},
                                  {"100 %", [&] { c.total.SetPosition(1000); }}});
  // The hit tests pick a part by its y offset: 1 is inside the upper arrow, ArrowHeight() + 5 is
  // just below it, and Height() - 1 is the last pixel row, tested after the bar has moved to
  // position 2.
  sheet.Row("ZrScrollbar", c.scrollbar,
            {{"normal", [] {}},
             {"upper arrow lit", [&] { c.scrollbar.HitTest(1); }},
             {"thumb lit", [&] { c.scrollbar.HitTest(c.scrollbar.ArrowHeight() + 5); }},
             {"lower arrow lit, page 2", [&] {
                c.scrollbar.SetPosition(2);
                c.scrollbar.HitTest(c.scrollbar.Height() - 1);
              }}});
  sheet.Row("LBStatus", c.status, {{"status line", [] {}}});
  sheet.Row("picCurSelSrvBk", c.current_frame, {{"frame", [] {}}});
  sheet.Row("picGodGirl", c.god_girl, {{"decoration", [] {}}});
}

}  // namespace

std::unique_ptr<Image> RenderControlStates(SkinImageSource& library) {
  Controls controls;
  const WindowPictures pictures = PlaceSkinImages(LoadSkinImages(library), controls.Refs());
  const ZoneButtonImages zone_images = LoadZoneButtonImages(library);
  PlaceZoneButtonImages(zone_images, std::vector<TZrButton*>{&controls.zone},
                        std::vector<TZrButton*>{&controls.recommended});
  Arrange(controls, pictures);
  std::unique_ptr<Image> page = Image::Create(kWidth, kMaxHeight);
  int height = 0;
  {
    // The writer, with the canvas it keeps on the page, ends at the close of this block, before
    // the page is cut to the used height.
    SheetWriter sheet(*page);
    sheet.Heading("Controls in their states");
    DrawRows(sheet, controls);
    height = sheet.Height();
  }
  return page->CopyArea(0, 0, kWidth, height);
}

}  // namespace corvane
