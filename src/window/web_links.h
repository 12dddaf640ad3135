#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// Only these ever reach the browser: an address that starts with "http://" or "https://" (in
// any case) and has something after it. Local paths, "file:", "javascript:" and empty
// addresses are refused wherever they come from.
bool BrowserAddressAllowed(std::string_view address);

// The address with "crc=" and the code added to its query ("?" or "&"), before any "#"
// fragment.
std::string WithReportCode(std::string_view address, std::string_view code);

// The hardware address the report names: the first of the adapters 0 to 3 whose text is not
// the all-zero address (an empty one ends the search there), or the fourth when all are.
std::string ReportAdapterText(const std::function<std::string(int index)>& adapter_text);

// MD5 of "9517" + adapter text + "0826" as 32 lower-case hexadecimal digits.
std::string BuildReportCode(std::string_view adapter_text);

// The report opened after a full-package update: the page, the adapter text, "&crc=" and the
// code.
std::string ReportAddress(std::string_view down_report_page, std::string_view adapter_text);

}  // namespace corvane
