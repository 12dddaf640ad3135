#pragma once

#include <string>

// launcher.exe and launcher.update: one definition for the whole program.
#include "launcher/roles.h"

namespace corvane {

inline constexpr char kSkinArchiveName[] = "imgdata.dll.zip";
// The digest of the launcher.update last handed over to, so that a hand-over that did not
// replace launcher.exe is not started again at every start.
inline constexpr char kHandOverMarkName[] = "data\\launcher.handover";

// launcher.update may replace launcher.exe: it is not empty, the client records hold it with its
// own digest (the update delivered and verified it), and it is not the one a hand-over was
// already started for. folder: the program folder, ending with a separator.
bool LauncherUpdateTrusted(const std::string& folder);

// A verified launcher.update that differs from launcher.exe.
bool LauncherUpdateWaiting(const std::string& folder);

// A delivered skin archive that a new start must unpack, and a launcher.update to restart
// through.
bool SkinArchiveWaiting(const std::string& folder);

// Remembers launcher.update's digest, ends any launcher.update running, waits 200 ms and starts
// launcher.update, which replaces launcher.exe and starts it. False when it could not start.
bool StartHandOver(const std::string& folder);

}  // namespace corvane
