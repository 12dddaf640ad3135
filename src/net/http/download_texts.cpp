/*
 * Builds the downloader's error texts. Each fixed part is a UTF-8 literal passed through
 * Utf8ToAnsi, while file names, peers, URLs and system details are appended unconverted, and
 * numbers are written in decimal with std::to_string. Detail adds a parenthesized suffix only for
 * a non-empty detail, so texts without one end right after their main part.
 */
#include "net/http/download_texts.h"

#include "platform/codepage.h"

namespace corvane::download_text {
namespace {

// The Chinese literal below (UTF-8 in the source) in code page 936.
std::string Ansi(std::string_view utf8) { return Utf8ToAnsi(utf8); }

std::string Joined(std::string_view a, std::string_view b) { return std::string(a) + std::string(b); }

// " (detail)" when there is a detail.
std::string Detail(std::string_view detail) { return detail.empty() ? std::string() : " (" + std::string(detail) + ")"; }

}  // namespace

std::string Timeout() { return Ansi("超时错误"); }
// Starts with a colon, like NoResume, so it reads as a continuation of text placed before it.
std::string RangeRefused() { return Ansi(":续传范围错误:"); }
std::string NoResume() { return Ansi(":服务器不支持续传"); }

// Example: file "a.pak.!tmp" and detail "x" give the converted prefix followed by "a.pak.!tmp
// (x)"; with an empty detail the name ends the text.
std::string DiskFull(std::string_view file, std::string_view detail) {
  return Ansi("磁盘空间不足: ") + Joined(file, Detail(detail));
}
std::string CannotWrite(std::string_view file, std::string_view detail) {
  return Ansi("无法写入文件: ") + Joined(file, Detail(detail));
}
std::string CannotRead(std::string_view file) { return Ansi("无法读取文件: ") + std::string(file); }
// The two names are joined by " -> ", unconverted.
std::string CannotRename(std::string_view from, std::string_view to) {
  return Ansi("无法重命名文件: ") + std::string(from) + " -> " + std::string(to);
}
// Peer and path come first, separated by a blank; the converted text then sits between path and
// range with no blanks of its own.
std::string RangeIgnored(std::string_view peer, std::string_view path, std::string_view range) {
  return std::string(peer) + " " + std::string(path) + Ansi(":服务器忽略了续传范围:") + std::string(range);
}
// The failure text leads and the converted suffix follows directly.
std::string NotResumable(std::string_view failure) { return std::string(failure) + Ansi("，服务器不支持续传"); }
std::string NoFileName(std::string_view peer, std::string_view url) {
  return std::string(peer) + " " + std::string(url) + Ansi(": 地址中没有文件名");
}
std::string NoFileSize(std::string_view peer, std::string_view path) {
  return std::string(peer) + " " + std::string(path) + Ansi(": 服务器没有给出文件大小");
}
std::string NothingWritten(std::string_view file) { return Ansi("没有收到任何数据: ") + std::string(file); }
std::string CompressedDamaged(std::string_view file) { return Ansi("压缩数据损坏或不完整: ") + std::string(file); }
// The limit stands in decimal between two converted pieces; for example, limit 1048576 and file
// "f" give prefix, "1048576", the middle piece, then "f".
std::string InflatesTooLarge(std::string_view file, int64_t limit) {
  return Ansi("解压后的数据超过 ") + std::to_string(limit) + Ansi(" 字节: ") + std::string(file);
}
// No converted text: the four fields joined by single blanks, for example "h 404 Not Found /f".
std::string UnexpectedStatus(std::string_view peer, int32_t code, std::string_view status_text, std::string_view path) {
  return std::string(peer) + " " + std::to_string(code) + " " + std::string(status_text) + " " + std::string(path);
}

std::string NotHttpUrl(std::string_view url) { return Ansi("不是 http:// 地址: ") + std::string(url); }
// The port follows the target after a colon, then the detail if any.
std::string CannotConnect(std::string_view target, int port, std::string_view detail) {
  return Ansi("无法连接到 ") + std::string(target) + ":" + std::to_string(port) + Detail(detail);
}
std::string CannotSend(std::string_view peer, std::string_view detail) {
  return std::string(peer) + Ansi(": 请求发送失败") + Detail(detail);
}
std::string BrokenHead(std::string_view peer, std::string_view detail) {
  return std::string(peer) + Ansi(": 响应头不完整或过长") + Detail(detail);
}
std::string RefusedAnswer(std::string_view peer, int32_t code, std::string_view status_text) {
  return std::string(peer) + Ansi(": 服务器拒绝: ") + std::to_string(code) + " " + std::string(status_text);
}
std::string NoUsableAnswer(std::string_view peer, int attempts) {
  // The lone colon also goes through Utf8ToAnsi; attempts is written in decimal between the two
  // pieces.
  return std::string(peer) + Ansi(": ") + std::to_string(attempts) + Ansi(" 次请求都没有可用的应答");
}
// The offset, in decimal, sits between two converted pieces, followed by the detail if any.
std::string BodyEndedEarly(std::string_view peer, int64_t offset, std::string_view detail) {
  return std::string(peer) + Ansi(": 数据在第 ") + std::to_string(offset) + Ansi(" 字节处中断") + Detail(detail);
}
std::string DataRefused(std::string_view peer) { return std::string(peer) + Ansi(": 收到的数据无法写入"); }
std::string Stopped() { return Ansi("下载已停止"); }
std::string WorkerStopped(std::string_view detail) { return Ansi("下载线程意外结束") + Detail(detail); }

}  // namespace corvane::download_text
