// Where the standard streams meet the one who types: whether a POSIX
// session is typed at a terminal, and on Windows the console a stream is
// attached to, the one writer of UTF-16 text to it, and the CR LF line
// ends of Windows text.
#pragma once

#include <cstddef>
#include <string_view>

#include "soinsu/streams.hpp"

namespace soinsu {

#ifdef _WIN32
// Writes text to the console that out's stream is attached to, after
// everything pending, each line feed after a carriage return; a failure
// ends out as a failed write does.
void put_console(output_stream& out, std::wstring_view text);

// Returns the console (a HANDLE) that standard stream fd, 0, 1 or 2, is
// attached to, or nullptr when it is redirected.
void* console_of(int fd);
#else
// Returns whether the session is typed at a terminal that shows its
// answers too: standard input and output both terminals.
bool typed_at_terminal();
#endif

// Copies text, size characters, into out, which holds capacity, each line
// feed after a carriage return, as Windows text ends its lines; stops
// before a character that does not fit; returns how many it wrote, and in
// taken how many it took.
template <class Char>
std::size_t copy_with_crlf(const Char* text, std::size_t size, Char* out, std::size_t capacity,
                           std::size_t& taken)
{
	std::size_t used = 0;
	for (taken = 0; taken < size; ++taken) {
		const bool line_feed = text[taken] == Char('\n');
		if (used + (line_feed ? 2 : 1) > capacity) {
			break;
		}
		if (line_feed) {
			out[used++] = Char('\r');
		}
		out[used++] = text[taken];
	}
	return used;
}

} // namespace soinsu
