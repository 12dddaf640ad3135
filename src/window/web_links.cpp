/*
 * Builds and checks the addresses the launcher hands to the browser, among them the download
 * report address with its MD5 check code.
 */
#include "window/web_links.h"

#include "manifest/md5_text.h"

namespace corvane {
namespace {

constexpr std::string_view kZeroAdapter = "00-00-00-00-00-00";
constexpr int kAdaptersLooked = 4;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only the text is folded to lower case, so every prefix passed here must already be lower
    // case.
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool BrowserAddressAllowed(std::string_view address) {
  for (const std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
    if (StartsWithNoCase(address, scheme) && address.size() > scheme.size()) return true;
  }
  return false;
}

std::string WithReportCode(std::string_view address, std::string_view code) {
  const size_t hash = address.find('#');
  const std::string_view base = address.substr(0, hash);
  const std::string_view fragment = hash == std::string_view::npos ? std::string_view() : address.substr(hash);
  std::string result(base);
  result += base.find('?') == std::string_view::npos ? "?crc=" : "&crc=";
  result += code;
  result += fragment;
  return result;
}

std::string ReportAdapterText(const std::function<std::string(int index)>& adapter_text) {
  std::string text;
  for (int index = 0; index < kAdaptersLooked; ++index) {
    text = adapter_text(index);
    // The first text without the all-zero address ends the loop; when all four texts contain it,
    // the fourth is returned.
    if (text.find(kZeroAdapter) == std::string::npos) break;
  }
  return text;
}

std::string BuildReportCode(std::string_view adapter_text) {
  return Md5Text("9517" + std::string(adapter_text) + "0826");
}

std::string ReportAddress(std::string_view down_report_page, std::string_view adapter_text) {
  // No separator is added between the page and the adapter text; the page is used exactly as
  // given.
  return std::string(down_report_page) + std::string(adapter_text) + "&crc=" + BuildReportCode(adapter_text);
}

}  // namespace corvane
