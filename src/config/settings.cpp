/*
 * Reads the launcher's fixed settings and the game client's shared INI values key by key through
 * the ini_values helpers, and builds the registration address from sp.ini.
 */
#include "config/settings.h"

#include "config/ini_values.h"
#include "platform/fs.h"

namespace corvane {
namespace {

constexpr std::string_view kMain = "Main";

}  // namespace

LauncherSettings ReadLauncherSettings(std::string_view path) {
  LauncherSettings settings;
  // Each key is a separate read of the file; a missing key yields an empty text.
  const auto text = [&](std::string_view key) { return ReadIniText(path, kMain, key, ""); };
  settings.Domain = text("Domain");
  settings.ClientCommon = text("ClientCommon");
  settings.AreaCommon = text("AreaCommon");
  settings.HomePage = text("HomePage");
  settings.RegistryPage = text("RegistryPage");
  settings.DownPage = text("DownPage");
  settings.ServicePage = text("ServicePage");
  settings.DownReportPage = text("DownReportPage");
  settings.NewsPage = text("NewsPage");
  // True when the key is missing.
  settings.VoiceSwitch = ReadIniFlag(path, kMain, "VoiceSwitch", true);
  settings.DnsServers = text("DnsServers");
  settings.UpdateKey = text("UpdateKey");
  return settings;
}

int32_t GameClientIni::ReadLastServer() const { return ReadIniInteger(path_, kMain, "lastserver", 0); }

void GameClientIni::WriteLastServer(int32_t server_id) const { WriteIniInteger(path_, kMain, "lastserver", server_id); }

bool GameClientIni::ReadVoice() const { return ReadIniFlag(path_, kMain, "Voice", true); }

void GameClientIni::WriteVoice(bool enabled) const { WriteIniFlag(path_, kMain, "Voice", enabled); }

uint8_t GameClientIni::ReadUpdateNow() const {
  // Only the low byte is kept: a stored 258 reads as 2.
  return static_cast<uint8_t>(ReadIniInteger(path_, kMain, "UpdateNow", 0) & 0xFF);
}

void GameClientIni::WriteUpdateNow(int32_t value) const { WriteIniInteger(path_, kMain, "UpdateNow", value); }

std::string ComposeRegistrationAddress(std::string_view sp_ini_path) {
  std::string address(kBuiltInRegistrationAddress);
  // Without the file, or with "ok" unset, the other keys are not read.
  if (!FileExists(sp_ini_path) || !ReadIniFlag(sp_ini_path, "SP", "ok", false)) return address;
  const std::string url = ReadIniText(sp_ini_path, "SP", "url", "");
  const std::string c = ReadIniText(sp_ini_path, "SP", "c", "");
  const std::string bar = ReadIniText(sp_ini_path, "SP", "bar", "");
  if (url.empty() || c.empty() || bar.empty()) return address;
  // url "u", c "7" and bar "9" give "u?c=7&bar=9"; the values are joined exactly as read.
  return url + "?c=" + c + "&bar=" + bar;
}

}  // namespace corvane
