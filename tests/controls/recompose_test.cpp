/*
 * Tests when controls ask their host to recompose. A request goes out only from a visible control
 * with a parent window, and only for a change that alters what is drawn. All requests made before
 * the next pass fold into one composition, and that composition carries the id of the control that
 * asked first. PumpCompositions runs the pending passes and returns how many ran, and
 * recompose_ids_ holds the ids they carried.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "control_fixtures.h"
#include "controls/zr_button.h"
#include "controls/zr_label.h"
#include "controls/zr_progress.h"
#include "controls/zr_scrollbar.h"
#include "ui/messages.h"

namespace corvane {
namespace {

using test::HostedControlsTest;

class RecomposeRequests : public HostedControlsTest {};

TEST_F(RecomposeRequests, ArePostedOnlyForAVisibleControlWithAParentWindow) {
  struct Case {
    const char* name;
    std::function<void(TZrButton&)> prepare;  // before the pump that clears earlier requests
    std::function<void(TZrButton&)> change;
    int compositions;
  };
  // Most setters post only when their value really changes. SetChecked posts even for its current
  // value. A button's caption and a state picture post nothing at all.
  const Case cases[] = {
      {"a text change of a visible button", {}, [](TZrButton& b) { b.SetWideText(u"开始"); }, 1},
      {"a hidden one posts nothing", [](TZrButton& b) { b.SetVisible(false); },
       [](TZrButton& b) { b.SetWideText(u"开始"); }, 0},
      {"hiding a visible one posts once", {}, [](TZrButton& b) { b.SetVisible(false); }, 1},
      {"hiding a hidden one posts nothing", [](TZrButton& b) { b.SetVisible(false); },
       [](TZrButton& b) { b.SetVisible(false); }, 0},
      {"showing a hidden one posts (so it shows at once)", [](TZrButton& b) { b.SetVisible(false); },
       [](TZrButton& b) { b.SetVisible(true); }, 1},
      {"disabling posts (the disabled look shows at once)", {}, [](TZrButton& b) { b.SetEnabled(false); }, 1},
      {"enabling posts", [](TZrButton& b) { b.SetEnabled(false); }, [](TZrButton& b) { b.SetEnabled(true); }, 1},
      {"moving posts", {}, [](TZrButton& b) { b.SetLeft(b.Left() + 1); }, 1},
      {"resizing posts", {}, [](TZrButton& b) { b.SetHeight(b.Height() + 1); }, 1},
      {"the same bounds post nothing", {}, [](TZrButton& b) { b.SetBounds(b.Left(), b.Top(), b.Width(), b.Height()); },
       0},
      {"moving a hidden one posts nothing", [](TZrButton& b) { b.SetVisible(false); },
       [](TZrButton& b) { b.SetTop(5); }, 0},
      {"a font colour change posts", {}, [](TZrButton& b) { b.SetFontColor(0x0000FFFF); }, 1},
      {"SetHover with a new value posts", {}, [](TZrButton& b) { b.SetHover(true); }, 1},
      {"SetHover with the current value posts nothing", {}, [](TZrButton& b) { b.SetHover(false); }, 0},
      {"SetChecked with the current value still posts", {}, [](TZrButton& b) { b.SetChecked(false); }, 1},
      {"a button's caption is not drawn and posts nothing", {}, [](TZrButton& b) { b.SetCaption("x"); }, 0},
      {"setting a state picture posts nothing", {},
       [](TZrButton& b) { b.SetStateImage(0, test::SolidImage(2, 2, 0xFF00FF00)); }, 0},
  };
  for (const Case& c : cases) {
    TZrButton& button = host_.Create<TZrButton>();
    // The prepare step runs before the clearing pump, so the request from a hide is swallowed
    // there and only the change's own requests are counted.
    if (c.prepare) c.prepare(button);
    PumpCompositions();
    c.change(button);
    EXPECT_EQ(PumpCompositions(), c.compositions) << c.name;
    // Only a single composition has exactly one id to compare with the button's.
    if (c.compositions == 1) {
      EXPECT_EQ(recompose_ids_, std::vector<uint32_t>{button.Id()}) << c.name;
    }
  }
}

TEST_F(RecomposeRequests, AControlWithoutAParentWindowPostsNothing) {
  // A host built from WindowHandle() with no argument has no parent window, and neither does a
  // label created outside any host. The loop shows that neither kind posts.
  ControlHost windowless{WindowHandle()};
  TZrLabel& hosted = windowless.Create<TZrLabel>();
  TZrLabel standalone;
  for (TZrLabel* label : {&hosted, &standalone}) {
    EXPECT_FALSE(label->HasParentWindow());
    label->SetWideText(u"正在更新");
    label->SetVisible(false);
    label->SetCaption("x");
  }
  // The windowless host is left with nothing pending, and the fixture's host runs no pass.
  EXPECT_FALSE(windowless.RecomposePending());
  EXPECT_EQ(PumpCompositions(), 0);
}

TEST_F(RecomposeRequests, ALabelsCaptionChangePostsThoughItIsNotDrawn) {
  TZrLabel& label = host_.Create<TZrLabel>();
  PumpCompositions();
  // Unlike a button's caption, a label's caption change posts a request even though it is not
  // drawn.
  label.SetCaption("状态");
  EXPECT_EQ(PumpCompositions(), 1);
}

TEST_F(RecomposeRequests, ManyRequestsBeforeThePassAreComposedOnce) {
  TZrProgress& total = host_.Create<TZrProgress>();
  TZrProgress& item = host_.Create<TZrProgress>();
  TZrLabel& status = host_.Create<TZrLabel>();
  PumpCompositions();
  // The loop makes three hundred visible changes across three controls, all before a single pump.
  for (int64_t i = 1; i <= 100; ++i) {
    total.SetPosition(i);
    item.SetPosition(100 - i);
    status.SetWideText(i % 2 == 0 ? u"下载" : u"解压");
  }
  // All three hundred changes fold into one pass, and that pass is named after total, whose change
  // came first.
  EXPECT_EQ(PumpCompositions(), 1);
  EXPECT_EQ(recompose_ids_, std::vector<uint32_t>{total.Id()}) << "the first request names the batch";
  EXPECT_FALSE(host_.RecomposePending());

  // A change after the composition asks again.
  item.SetPosition(7);
  // Once the pass has cleared the pending mark, item's next change opens a new batch named after
  // item.
  EXPECT_EQ(PumpCompositions(), 1);
  EXPECT_EQ(recompose_ids_, std::vector<uint32_t>{item.Id()});
}

TEST_F(RecomposeRequests, ARequestToAWindowThatIsGoneLeavesNothingPending) {
  // A handle with every bit set stands for a window that no longer exists. Posting to it fails,
  // and the host must not be left marked as pending.
  ControlHost orphan_host{WindowHandle(~uint64_t{0})};
  TZrLabel& label = orphan_host.Create<TZrLabel>();
  label.SetWideText(u"a");
  EXPECT_FALSE(orphan_host.RecomposePending());
}

}  // namespace
}  // namespace corvane
