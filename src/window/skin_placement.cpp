/*
 * Moves the pictures of a loaded skin set into the window's controls and returns the pictures the
 * window draws itself. The helpers hand a picture over only when its slot holds one, so a missing
 * picture leaves the control as it was. Where a control takes its size from a picture, the size is
 * read before the picture is moved. Zone buttons are handled differently: their block's pictures
 * stay with the caller, and each button gets its own cut copy.
 */
#include "window/skin_placement.h"

namespace corvane {
namespace {

void GiveButton(TZrButton& button, ButtonImages& images) {
  for (int state = 0; state < TZrButton::kStateCount; ++state) {
    if (ImageSlot& image = images.state[static_cast<size_t>(state)]) button.SetStateImage(state, std::move(image));
  }
}

void GiveProgress(TZrProgress& bar, ProgressImages& images) {
  if (images.background) bar.SetBackgroundImage(std::move(images.background));
  if (images.border) bar.SetBorderImage(std::move(images.border));
  if (images.step) bar.SetStepImage(std::move(images.step));
}

// The picture, and the picture's size when it is given one.
void GivePicture(TZrPicture& picture, ImageSlot& image) {
  if (!image) return;
  // The size is taken from the image before the image is moved into the picture; left and top stay
  // where they are.
  picture.SetBounds(picture.Left(), picture.Top(), image->Width(), image->Height());
  picture.SetImage(std::move(image));
}

void SizeToNormalPicture(TZrButton& button, const ButtonImages& images) {
  // Only the normal state's picture decides the size; the pictures of the other states are not
  // checked.
  if (const ImageSlot& normal = images.state[TZrButton::kNormal]) {
    button.SetBounds(button.Left(), button.Top(), normal->Width(), normal->Height());
  }
}

void GiveScrollbar(TZrScrollbar& bar, ScrollbarImages& images) {
  if (images.background) {
    bar.SetWidth(images.background->Width());
    bar.SetBackgroundImage(std::move(images.background));
  }
  // In the order they are fetched (normal, down, active): the last upper arrow given sets the
  // bar's arrow height.
  for (const int state : {0, 2, 1, 3}) {
    const auto index = static_cast<size_t>(state);
    // When all four upper arrows are present, state 3 is given last, so its picture sets the arrow
    // height.
    if (images.top_arrow.state[index]) bar.SetTopArrowImage(state, std::move(images.top_arrow.state[index]));
    if (images.bottom_arrow.state[index]) bar.SetBottomArrowImage(state, std::move(images.bottom_arrow.state[index]));
    if (images.thumb.state[index]) bar.SetThumbImage(state, std::move(images.thumb.state[index]));
  }
}

void GiveZoneButton(TZrButton& button, const ButtonImages& images, int width, int height) {
  button.SetBounds(button.Left(), button.Top(), width, height);
  for (int state = 0; state < TZrButton::kStateCount; ++state) {
    if (const ImageSlot& image = images.state[static_cast<size_t>(state)]) {
      // CopyArea leaves the block's picture in place, so the same ZoneButtonImages serve every
      // button.
      button.SetStateImage(state, image->CopyArea(0, 0, width, height));
    }
  }
}

}  // namespace

WindowPictures PlaceSkinImages(SkinImageSet set, const SkinnedControls& controls) {
  GiveButton(controls.start, set.start);
  GiveProgress(controls.total_progress, set.total_progress);
  GiveProgress(controls.item_progress, set.item_progress);
  GiveButton(controls.close, set.close);
  for (size_t i = 0; i < controls.links.size(); ++i) GiveButton(*controls.links[i], set.links[i]);
  GivePicture(controls.current_server_frame, set.current_server_frame);
  GivePicture(controls.last_server_frame, set.last_server_frame);
  // Sizing has to come before GiveButton, which moves the normal picture out of the set and would
  // leave nothing to measure.
  SizeToNormalPicture(controls.select_server, set.select_server);
  GiveButton(controls.select_server, set.select_server);
  GiveScrollbar(controls.scrollbar, set.scrollbar);
  GiveButton(controls.minimise, set.minimise);
  GivePicture(controls.current_server, set.current_server);
  GivePicture(controls.last_server, set.last_server);
  GivePicture(controls.god_girl, set.god_girl);
  SizeToNormalPicture(controls.enter_game, set.enter_game);
  GiveButton(controls.enter_game, set.enter_game);
  GiveButton(controls.voice, set.voice);
  // The braces fill WindowPictures by position, so this list must follow its field order.
  return {std::move(set.background),   std::move(set.zone_panel),  std::move(set.new_badge),
          std::move(set.recommended_badge), std::move(set.light_green), std::move(set.light_red),
          std::move(set.light_yellow), std::move(set.light_gray)};
}

void PlaceZoneButtonImages(const ZoneButtonImages& images, std::span<TZrButton* const> zone_buttons,
                           std::span<TZrButton* const> recommended_buttons) {
  const ImageSlot& normal = images.zone.state[TZrButton::kNormal];
  if (!normal) return;
  for (TZrButton* button : zone_buttons) GiveZoneButton(*button, images.zone, normal->Width(), normal->Height());
  // Recommended buttons are also cut to the size of the zone block's normal picture, not to the
  // size of their own block's picture.
  for (TZrButton* button : recommended_buttons) {
    GiveZoneButton(*button, images.recommended, normal->Width(), normal->Height());
  }
}

}  // namespace corvane
