#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "ui/message.h"

namespace corvane {

// The text of a WM_STATUSTEXT (code page 936). It belongs to the message that carries it and is
// freed with it, delivered or not.
class StatusTextPayload final : public MessagePayload {
public:
  explicit StatusTextPayload(std::string text) : text_(std::move(text)) {}
  const std::string& Text() const { return text_; }

private:
  std::string text_;
};

// Any thread. Posts WM_STATUSTEXT carrying a copy of text, wParam 0 and lParam the text's length
// in bytes. False when the window is gone; the copy is freed then.
bool PostStatusText(WindowHandle window, std::string text);

// The text that a WM_STATUSTEXT carries; empty for a message without one.
std::string_view StatusTextOf(const Message& message);

}  // namespace corvane
