#pragma once

#include <cstdio>

#include "config/server_list.h"

namespace corvane::tool {

// One line per server, recommended servers first, then zones, each "recommended" or "zone"
// followed by tab-separated key=value fields in UTF-8; then the default server's id and the local
// network address (as the launcher passes it to the game, and dotted).
void PrintServerList(const TServerList& config, std::FILE* out);

}  // namespace corvane::tool
