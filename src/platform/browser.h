#pragma once

#include <string>
#include <string_view>

namespace corvane {

// Opens address (code page 936) in the player's web browser, which runs on by itself: on Linux
// `xdg-open ADDRESS` found on PATH, the address one argument. Returns once the opener has
// started; false, with error (if given) saying why, when it could not. What the browser then
// does is not followed.
bool OpenInBrowser(std::string_view address, std::string* error = nullptr);

}  // namespace corvane
