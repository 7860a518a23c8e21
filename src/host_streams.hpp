// What each host gives the streams (posix_streams.cpp, windows_streams.cpp).
#pragma once

#include <cstddef>

namespace soinsu {

// Writes all size bytes of data to fd, on Windows each line feed as CR LF;
// returns 0, or the error number of the write that failed.
int write_all(int fd, const char* data, std::size_t size);

} // namespace soinsu
