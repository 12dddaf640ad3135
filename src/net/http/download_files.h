#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

// The file name a download takes from its URL: the text after the last "/" or "\", without a
// query; for a name like "a&b?x.pak" the query itself.
std::string FileNameFromUrl(std::string_view url);

// The downloader's temporary files beside a file it downloads (target): every name it makes is
// one of these, so that leftovers can be found.
std::string PartialFilePath(std::string_view target);    // the data received: target + ".!tmp"
std::string ResumeFilePath(std::string_view target);     // the resume record: target + ".!dl"
std::string RecordReplacementPath(std::string_view resume_file);  // a record being replaced: + ".!new"
std::string InflatingFilePath(std::string_view target);  // a compressed body being inflated: target + ".!inf"

// Deletes the file when it exists, also when it is read-only.
void RemoveIfPresent(const std::string& path);

// Removes the downloader's temporary files for target that no later download can use: a record
// being replaced, a body being inflated, and a partial file or a resume record without its
// partner. A partial file with its record stays for the next download to resume. For the start
// of a run, before the file is downloaded again.
void RemoveStaleDownloadFiles(const std::string& target);
// Removes every temporary file of the downloader for target, a resumable pair too: for a file
// that needs no download any more.
void RemoveDownloadFiles(const std::string& target);

// False for names that cannot stand for a file beside others in a folder: "", "." and "..".
bool IsUsableFileName(std::string_view name);

// Answers whether the work in progress is to stop.
using StopQuery = std::function<bool()>;

// Tells whether the complete, received file at path (inflated when the transfer was compressed)
// may take the downloaded file's place: empty when it may, else why not.
using DownloadCheck = std::function<std::string(const std::string& path, const StopQuery& stopped)>;

// Inflates the compressed stream in source (zlib window bits: 47 zlib or gzip wrapper, -15 raw
// deflate) into target, created or emptied, writing at most max_bytes. False with error_text when
// source cannot be read, target cannot be written, the stream is damaged or cut short, it would
// inflate to more than max_bytes, or stopped says so.
bool InflateFileInto(const std::string& source, const std::string& target, int window_bits, int64_t max_bytes,
                     const StopQuery& stopped, std::string& error_text);

// Replaces target by source in one rename (a read-only target is made writable first), so that a
// crash leaves the old file or the new one. Tried up to attempts times with pause_ms between the
// tries (a file held open on Windows); after a failed try, stopped ends the tries.
bool MoveFileIntoPlace(const std::string& source, const std::string& target, int attempts, uint32_t pause_ms,
                       const StopQuery& stopped);

// Sets the file's last-write time to an HTTP date ("Last-Modified"); false when the text holds no
// date or the time cannot be set.
bool StampFileWithHttpDate(const std::string& path, std::string_view http_date);

}  // namespace corvane
