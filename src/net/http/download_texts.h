#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::download_text {

// What the downloader and its workers put in their error texts, which the update run logs and
// shows: code page 936, in the player's language; a system's own words may follow as detail.

std::string Timeout();                                    // "超时错误"
std::string RangeRefused();                               // ":续传范围错误:"
std::string NoResume();                                   // ":服务器不支持续传"
std::string DiskFull(std::string_view file, std::string_view detail);
std::string CannotWrite(std::string_view file, std::string_view detail);
std::string CannotRead(std::string_view file);
std::string CannotRename(std::string_view from, std::string_view to);
std::string RangeIgnored(std::string_view peer, std::string_view path, std::string_view range);
std::string NotResumable(std::string_view failure);
std::string NoFileName(std::string_view peer, std::string_view url);
std::string NoFileSize(std::string_view peer, std::string_view path);
std::string NothingWritten(std::string_view file);
std::string CompressedDamaged(std::string_view file);
std::string InflatesTooLarge(std::string_view file, int64_t limit);
std::string UnexpectedStatus(std::string_view peer, int32_t code, std::string_view status_text, std::string_view path);

std::string NotHttpUrl(std::string_view url);
std::string CannotConnect(std::string_view target, int port, std::string_view detail);
std::string CannotSend(std::string_view peer, std::string_view detail);
std::string BrokenHead(std::string_view peer, std::string_view detail);
std::string RefusedAnswer(std::string_view peer, int32_t code, std::string_view status_text);
std::string NoUsableAnswer(std::string_view peer, int attempts);
std::string BodyEndedEarly(std::string_view peer, int64_t offset, std::string_view detail);
std::string DataRefused(std::string_view peer);
std::string WorkerStopped(std::string_view detail);
std::string Stopped();

}  // namespace corvane::download_text
