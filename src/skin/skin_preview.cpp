/*
 * Draws a proof sheet of skin pictures. RenderSkinSheet fetches each name's picture into a Cell,
 * and LayOut flows the cells in rows across a sheet of fixed width and stores their places. The
 * sheet then gets a dark ground and the title, and DrawCell draws each cell at its place. A cell
 * shows its picture over a chequer, or a red square when the library has none, with two caption
 * lines of name and size below it. The sheet's height comes from the layout, capped at
 * Image::kMaxSide, so cells placed below that cap fall outside the sheet.
 */
#include "skin/skin_preview.h"

#include <algorithm>
#include <cstdio>

#include "gfx/canvas.h"
#include "platform/codepage.h"

namespace corvane {
namespace {

constexpr int kSheetWidth = 1480;
constexpr int kMargin = 16;
constexpr int kGap = 14;
constexpr int kCaptionHeight = 30;
// A small or missing picture still takes this width, which leaves its captions room.
constexpr int kMinCellWidth = 150;
constexpr int kTitleHeight = 44;
constexpr int kMissingSide = 40;

struct Cell {
  std::string name;
  std::unique_ptr<Image> image;  // none: missing
  int x = 0;
  int y = 0;
  // A 300 × 20 picture gives a cell of 300 × 50; a missing one gives max(40, 150) × (40 + 30) =
  // 150 × 70.
  int Width() const { return std::max(image ? image->Width() : kMissingSide, kMinCellWidth); }
  int Height() const { return (image ? image->Height() : kMissingSide) + kCaptionHeight; }
};

// Places the cells in rows left to right; returns the sheet's height.
int LayOut(std::vector<Cell>& cells) {
  int x = kMargin;
  // The first row starts below the title band.
  int y = kMargin + kTitleHeight;
  int row_height = 0;
  for (Cell& cell : cells) {
    // A row breaks only after its first cell (x > kMargin), so a cell wider than the sheet still
    // gets a row of its own and runs past the edge. With 150-wide cells the x positions are 16,
    // 180, …, 1164; the ninth would end at 1328 + 150 = 1478 > 1464, so eight fit per row.
    if (x > kMargin && x + cell.Width() > kSheetWidth - kMargin) {
      x = kMargin;
      y += row_height + kGap;
      row_height = 0;
    }
    cell.x = x;
    cell.y = y;
    x += cell.Width() + kGap;
    row_height = std::max(row_height, cell.Height());
  }
  // With no names the height is 16 + 44 + 0 + 16 = 76.
  return y + row_height + kMargin;
}

void DrawChequer(Canvas& canvas, int x, int y, int width, int height) {
  constexpr int kSquare = 8;
  for (int top = 0; top < height; top += kSquare) {
    for (int left = 0; left < width; left += kSquare) {
      // left and top are multiples of 8, so the sum over 8 is the column plus row index, and its
      // parity alternates the squares; the last squares are trimmed to the area.
      const bool light = ((left + top) / kSquare) % 2 == 0;
      canvas.FillRect({static_cast<float>(x + left), static_cast<float>(y + top),
                       static_cast<float>(std::min(kSquare, width - left)), static_cast<float>(std::min(kSquare, height - top))},
                      light ? 0xFF5A5F68 : 0xFF44484F);
    }
  }
}

void Caption(Canvas& canvas, const std::string& text, float x, float y, float width, uint32_t argb, bool bold) {
  TextStyle style;
  style.font.face = "微软雅黑";
  style.font.bold = bold;
  style.argb = argb;
  canvas.DrawText(AnsiToWide(text), {x, y, width, 15}, style);
}

void DrawCell(Canvas& canvas, const Cell& cell) {
  const auto x = static_cast<float>(cell.x);
  const auto y = static_cast<float>(cell.y);
  const auto width = static_cast<float>(cell.Width());
  if (cell.image) {
    // The chequer covers only the picture's own area, not the full cell width.
    DrawChequer(canvas, cell.x, cell.y, cell.image->Width(), cell.image->Height());
    canvas.DrawImage(*cell.image, x, y);
  } else {
    canvas.FillRect({x, y, kMissingSide, kMissingSide}, 0xFF8C2020);
  }
  // The captions begin one pixel below the picture area; the second line sits 14 pixels lower.
  const auto below = y + static_cast<float>(cell.Height() - kCaptionHeight) + 1;
  Caption(canvas, cell.name, x, below, width, 0xFFE8ECF2, true);
  char size[48];
  if (cell.image) {
    std::snprintf(size, sizeof size, "%d x %d", cell.image->Width(), cell.image->Height());
  } else {
    std::snprintf(size, sizeof size, "missing");
  }
  Caption(canvas, size, x, below + 14, width, cell.image ? 0xFF9AA3B2 : 0xFFFF6B6B, false);
}

}  // namespace

std::unique_ptr<Image> RenderSkinSheet(SkinImageSource& library, const std::vector<std::string>& names,
                                       const std::string& title) {
  std::vector<Cell> cells;
  for (const std::string& name : names) cells.push_back({name, library.Fetch(name)});
  // The sheet is created only after the layout, because its height depends on it.
  const int height = std::min(LayOut(cells), Image::kMaxSide);
  std::unique_ptr<Image> sheet = Image::Create(kSheetWidth, height);
  Canvas canvas(*sheet);
  canvas.FillRect({0, 0, kSheetWidth, static_cast<float>(height)}, 0xFF202329);
  TextStyle heading;
  heading.font.face = "微软雅黑";
  heading.font.point_size = 14;
  heading.font.bold = true;
  heading.argb = 0xFFF2F4F8;
  canvas.DrawText(AnsiToWide(title), {kMargin, kMargin, kSheetWidth - 2 * kMargin, 30}, heading);
  for (const Cell& cell : cells) DrawCell(canvas, cell);
  return sheet;
}

}  // namespace corvane
