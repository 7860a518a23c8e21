// Reading typed lines where someone types them: on a POSIX terminal
// through libedit, with editing keys and the session's history; on a
// Windows console as UTF-16, the console editing the line itself.
#pragma once

#include <cstddef>

#include "soinsu/streams.hpp"

namespace soinsu {

// Returns the source of typed lines that standard input is read through:
// the line editor, in the locale editing, when standard input and output
// are both terminals, this build has one and editing is not nullptr; the
// wide console reader when standard input is a Windows console; nullptr,
// the descriptor itself, otherwise. Sets up what that source needs.
line_source open_input_source(const char* editing);

// Gives back what open_input_source took; the terminal is left as it was.
void close_input_source();

// Reads one typed line, its line feed included, into buffer (cut to size
// bytes, the last of them the line feed); returns its length, 0 at the end
// of the input, or -1 with error set to the failure's error number.
long read_edited_line(char* buffer, std::size_t size, int& error);

} // namespace soinsu
