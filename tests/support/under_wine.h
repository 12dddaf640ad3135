#pragma once

namespace corvane::test {

// True in a Windows test program that Wine runs. Wine differs from Windows in a few things tests
// rely on (it binds no loopback address but 127.0.0.1, and keeps no access list of a file), and
// such a test skips there with that reason.
bool UnderWine();

}  // namespace corvane::test
