/*
 * Tests PostStatusText and StatusTextOf. A status text is posted as WM_STATUSTEXT with its bytes
 * in a payload, wparam 0 and lparam the byte count. StatusTextOf reads the text back inside the
 * handler. Posting to a destroyed window fails like any other post.
 */
#include "ui/status_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "ui/messages.h"
#include "ui/post_message.h"
#include "ui/window.h"
#include "ui_test_support.h"

namespace corvane {
namespace {

using test::CountedPayload;
using test::HeadlessLoopTest;

struct DeliveredStatus {
  MessageParam wparam;
  MessageParam lparam;
  std::string text;
};

TEST_F(HeadlessLoopTest, StatusTextArrivesOnceWithItsLengthInBytes) {
  // The cases cover empty text, plain ASCII, text converted to the ANSI code page and an embedded
  // nul. The explicit length 10 keeps the nul and everything after it in the string.
  const std::string cases[] = {
      "",
      "100%",
      Utf8ToAnsi("解压缩: patch.zip (1/3)"),
      std::string("nul\0inside", 10),
  };
  std::vector<DeliveredStatus> delivered;
  Window window(loop_, "status", [&](const Message& message) {
    ASSERT_EQ(message.message, WM_STATUSTEXT);
    delivered.push_back({message.wparam, message.lparam, std::string(StatusTextOf(message))});
  });
  for (const std::string& text : cases) {
    delivered.clear();
    ASSERT_TRUE(PostStatusText(window.Handle(), text));
    loop_.PumpPending();
    // A second pump shows that the text is delivered once and not repeated.
    loop_.PumpPending();
    ASSERT_EQ(delivered.size(), 1u) << text;
    EXPECT_EQ(delivered[0].wparam, 0u);
    // lparam is the size in bytes. For the converted text that is the number of ANSI bytes, not
    // the number of characters.
    EXPECT_EQ(delivered[0].lparam, text.size());
    EXPECT_EQ(delivered[0].text, text);
  }
}

TEST_F(HeadlessLoopTest, StatusTextToAGoneWindowFails) {
  std::optional<Window> window(std::in_place, loop_, "status", Recorder());
  const WindowHandle stale = window->Handle();
  ASSERT_TRUE(PostStatusText(stale, "queued, never delivered"));
  window.reset();
  // The text queued before the reset is dropped with the window, so the pump below delivers
  // nothing.
  EXPECT_FALSE(PostStatusText(stale, "posted after the window went"));
  EXPECT_EQ(loop_.PumpPending(), 0u);
}

TEST(StatusTextOf, IsEmptyForMessagesWithoutAStatusText) {
  // Both a null payload and a payload of another type read as empty text, whatever lparam claims.
  Message without_payload{WindowHandle(1), WM_STATUSTEXT, 0, 5, nullptr};
  EXPECT_TRUE(StatusTextOf(without_payload).empty());
  Message other_payload{WindowHandle(1), WM_STATUSTEXT, 0, 5, std::make_unique<CountedPayload>(5)};
  EXPECT_TRUE(StatusTextOf(other_payload).empty());
}

}  // namespace
}  // namespace corvane
