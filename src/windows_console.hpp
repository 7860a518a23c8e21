// The Windows console: the console a standard stream is attached to, and
// the one writer of UTF-16 text to it. A console is not the query loop's
// console (console.cpp), which any stream can carry.
#pragma once

#ifdef _WIN32

#include <string_view>

#include "soinsu/streams.hpp"

namespace soinsu {

// Writes text to the console that out's stream is attached to, after
// everything pending, each line feed after a carriage return; a failure
// ends out as a failed write does.
void write_to_windows_console(output_stream& out, std::wstring_view text);

// Returns the console (a HANDLE) that standard stream fd, 0, 1 or 2, is
// attached to, or nullptr when it is redirected.
void* windows_console_of(int fd);

} // namespace soinsu

#endif
