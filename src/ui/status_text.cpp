/*
 * Sends a status line as the payload of a WM_STATUSTEXT and reads it back from the delivered
 * message.
 */
#include "ui/status_text.h"

#include <memory>
#include <utility>

#include "ui/messages.h"
#include "ui/post_message.h"

namespace corvane {

bool PostStatusText(WindowHandle window, std::string text) {
  // lParam is the byte length cut to its low 32 bits; the text itself travels only in the payload.
  const MessageParam length = Low32Param(text.size());
  return PostMessage(window, WM_STATUSTEXT, 0, length, std::make_unique<StatusTextPayload>(std::move(text)));
}

std::string_view StatusTextOf(const Message& message) {
  // A message without a payload, or with a payload of another type, yields an empty view.
  const auto* status = dynamic_cast<const StatusTextPayload*>(message.payload.get());
  return status ? std::string_view(status->Text()) : std::string_view();
}

}  // namespace corvane
