// The choice of where standard input's lines come from: on a POSIX
// terminal through libedit (libedit_reader.cpp), on a Windows console as
// UTF-16 (windows_console.cpp), else from the descriptor itself.
#pragma once

#include <cstddef>

#include "soinsu/streams.hpp"

namespace soinsu {

#ifndef _WIN32
// Returns whether the session is typed at a terminal that shows its
// answers too: standard input and output both terminals.
bool typed_at_terminal();
#endif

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
