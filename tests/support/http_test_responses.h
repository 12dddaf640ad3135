#pragma once

#include <string>
#include <string_view>

#include "support/http_test_server.h"

namespace corvane::test {

enum class RangeSupport { kHonour, kIgnore };

struct ContentOptions {
  RangeSupport ranges = RangeSupport::kHonour;
  std::string last_modified;    // sent as "Last-Modified" when not empty
  HttpHeaderList extra_headers;  // after the others
};

HttpTestResponse TextResponse(std::string body, int status = 200, std::string reason = "OK");
// A 301 or 302 to location, with "Set-Cookie" when cookie is not empty.
HttpTestResponse RedirectResponse(int status, std::string location, std::string cookie = {});

// content as a whole resource. A satisfiable "Range" gives 206 with that part and
// "Content-Range: bytes first-last/size"; an unsatisfiable one 416 with "bytes */size";
// otherwise, or when ranges are ignored, 200 with all of it.
HttpTestResponse ContentResponse(std::string_view content, const HttpTestRequest& request,
                                 const ContentOptions& options = {});

// Serves the files below root (ending with "/"): the target's path, percent escapes decoded and
// the query dropped, names a file relative to root. 404 for anything else, also paths with "..".
HttpTestServer::Handler ServeFolder(std::string root, ContentOptions options = {});

// Replaces the value of the first header of that name (ASCII case ignored) or appends one.
void SetHeader(HttpTestResponse& response, std::string_view name, std::string value);

}  // namespace corvane::test
