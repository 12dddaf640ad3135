#pragma once

#include <string>
#include <vector>

namespace corvane::tool {

// "corvane keygen KEYFILE": a new signing key for update trees, written readable by its owner
// only; prints the public key as one line for launcher.dat [Main] UpdateKey.
int RunKeygenCommand(const std::vector<std::string>& args);

}  // namespace corvane::tool
