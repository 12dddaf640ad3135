/*
 * Opens the configured link, report and news addresses in the player's browser through the
 * context's open_browser, after BrowserAddressAllowed has passed each one. The news page is hosted
 * in a web view inside the screen window. Pages that view would open in a new window also go to
 * the browser, with a report code from the adapter addresses added when the address passes.
 */
#include "window/bg_form.h"

#include <cstdio>

#include "platform/codepage.h"
#include "window/web_links.h"

namespace corvane {

void TBGForm::ConnectLinkButtons() {
  const std::pair<TZrButton*, const std::string*> links[] = {{&controls_.ZrBtn1, &settings_.HomePage},
                                                             {&controls_.ZrBtn2, &settings_.RegistryPage},
                                                             {&controls_.ZrBtn3, &settings_.DownPage},
                                                             {&controls_.ZrBtn4, &settings_.ServicePage}};
  for (const auto& [button, address] : links) {
    // Each button keeps a pointer to the setting, not a copy, so the address is read at click
    // time.
    button->OnClick = [this, address = address](TZrControl&) { OpenAddress(*address); };
  }
}

// address: code page 936. Anything but a web address is dropped, wherever it came from.
void TBGForm::OpenAddress(const std::string& address) {
  const std::string shown = AnsiToUtf8(address);
  // Refused addresses go only to stderr and the trace.
  if (!BrowserAddressAllowed(address)) {
    std::fprintf(stderr, "corvane: not opened in the browser (not an http or https address): \"%s\"\n", shown.c_str());
    Trace("browser refused " + shown);
    return;
  }
  Trace("browser " + shown);
  std::string error;
  // A browser that fails is only logged; the window goes on.
  if (!context_.open_browser(address, &error)) {
    std::fprintf(stderr, "corvane: the browser did not open %s: %s\n", shown.c_str(), error.c_str());
  }
}

void TBGForm::NewsNewWindow(const std::string& address_utf8) {
  const std::string address = Utf8ToAnsi(address_utf8);
  // Converted to code page 936 first, because the filter and OpenAddress take it; a refused
  // address is passed on only to be logged and dropped.
  if (!BrowserAddressAllowed(address)) return OpenAddress(address);
  OpenAddress(WithReportCode(address, BuildReportCode(ReportAdapterText(context_.adapter_text))));
}

void TBGForm::OpenReport() {
  OpenAddress(ReportAddress(settings_.DownReportPage, ReportAdapterText(context_.adapter_text)));
}

// One view for the window's life, made with the first progress layout and navigated again at
// each one.
void TBGForm::ShowNews(bool shown) {
  if (!shown) {
    if (news_view_) news_view_->Hide();
    return;
  }
  // Made only when there is both a factory and a screen window; otherwise the layout has no news
  // page.
  if (!news_view_ && context_.web_views != nullptr && screen_) {
    news_view_ = context_.web_views->CreateWebView(
        *screen_, kNewsArea, [this](const std::string& address) { NewsNewWindow(address); });
  }
  if (!news_view_) return;
  news_view_->Show();
  // Navigated each time it is shown, so every return to the progress layout reloads the page.
  news_view_->Navigate(AnsiToUtf8(settings_.NewsPage));
}

}  // namespace corvane
