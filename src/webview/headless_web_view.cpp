/*
 * Gives tests web views that draw nothing. The factory makes a shared record for each view, keeps
 * it and hands the view the same record, so every Navigate, Show and Hide is written there and
 * stays readable after the view is destroyed, which marks the record. RaiseNewWindow calls the
 * handler kept in the newest record.
 */
#include "webview/headless_web_view.h"

#include <utility>

namespace corvane {
namespace {

class HeadlessWebView final : public WebView {
public:
  explicit HeadlessWebView(std::shared_ptr<HeadlessWebViewRecord> record) : record_(std::move(record)) {}
  ~HeadlessWebView() override { record_->destroyed = true; }
  HeadlessWebView(const HeadlessWebView&) = delete;
  HeadlessWebView& operator=(const HeadlessWebView&) = delete;

  void Navigate(const std::string& address) override { record_->navigations.push_back(address); }
  void Show() override { record_->visible = true; }
  void Hide() override { record_->visible = false; }

private:
  std::shared_ptr<HeadlessWebViewRecord> record_;
};

}  // namespace

std::unique_ptr<WebView> HeadlessWebViewFactory::CreateWebView(ScreenWindow& /*parent*/, ViewArea area,
                                                               NewWindowHandler on_new_window) {
  auto record = std::make_shared<HeadlessWebViewRecord>();
  record->area = area;
  record->on_new_window = std::move(on_new_window);
  views_.push_back(record);
  return std::make_unique<HeadlessWebView>(std::move(record));
}

bool HeadlessWebViewFactory::RaiseNewWindow(const std::string& address) const {
  // Only the newest view is asked: once it is destroyed this returns false, even while older views
  // still live.
  if (views_.empty() || views_.back()->destroyed || !views_.back()->on_new_window) return false;
  views_.back()->on_new_window(address);
  return true;
}

}  // namespace corvane
