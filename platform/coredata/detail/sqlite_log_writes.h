#pragma once

namespace platform::coredata::detail {

// The name of a file layer over SQLite's default one that writes each commit to a write-ahead
// log in one go instead of two writes a page (nullptr when it cannot be set up).
const char* logWritesVfsName();

}  // namespace platform::coredata::detail
