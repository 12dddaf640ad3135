#pragma once

#include <string>

#include "zip/zip_reader.h"

namespace corvane {

// Why an archive yielded no file, for the run log's own line (code page 936): the archive could
// not be opened (reader null), held no file, or the first entry that failed and its reason.
std::string UnpackFailureText(const ZipReader* reader);
// Why one entry did not come out, with its name.
std::string EntryFailureText(const ZipFailure& failure);
// An entry that is not the file its archive stands for (code page 936).
std::string ForeignEntryText(const std::string& entry_name);

}  // namespace corvane
