// Typed lines on a Windows console: read as UTF-16 with ReadConsoleW,
// the console editing the line itself, and handed to the program as the
// code page 932 bytes that a Japanese console would give it.
#include "line_editor.hpp"

#ifdef _WIN32

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <windows.h>

namespace soinsu {

namespace {

// Copies the line of length bytes into buffer, cut to size bytes with the
// line feed kept last; returns the length copied.
long copy_line(const char* line, std::size_t length, char* buffer, std::size_t size)
{
	const bool ended = length > 0 && line[length - 1] == '\n';
	std::size_t kept = std::min(length, size);
	std::memcpy(buffer, line, kept);
	if (ended && kept < length) {
		buffer[kept - 1] = '\n';
	}
	return static_cast<long>(kept);
}

} // namespace

input_source open_input_source(const char* /*editing*/)
{
	return console_of(standard_input) != nullptr ? input_source::typed_lines : input_source::descriptor;
}

void close_input_source()
{
}

long read_edited_line(char* buffer, std::size_t size, int& error)
{
	// A Japanese console hands a program the code page 932 bytes of what
	// was typed; any other console would turn full-width digits into ASCII
	// ones on the way, so the text is taken as UTF-16 and converted here.
	wchar_t wide[1024];
	DWORD got = 0;
	for (;;) {
		SetLastError(ERROR_SUCCESS);
		if (ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), wide, 1024, &got, nullptr) == 0) {
			if (GetLastError() == ERROR_OPERATION_ABORTED) {
				continue; // Ctrl-C or Ctrl-Break took the line away; the console's handler decides
			}
			error = GetLastError() == ERROR_INVALID_HANDLE ? EBADF : EIO;
			return -1;
		}
		// A read that Ctrl-C or Ctrl-Break cut short hands back nothing,
		// without a line feed: that is no end of the input, and the line
		// is read again.
		if (got > 0 || GetLastError() != ERROR_OPERATION_ABORTED) {
			break;
		}
	}
	if (got == 0 || wide[0] == L'\x1A') {
		return 0; // Ctrl-Z at the start of a line ends the input, as the C library's text mode has it
	}
	char bytes[2 * 1024]; // at most two bytes a character in code page 932
	const int length =
	    WideCharToMultiByte(932, 0, wide, static_cast<int>(got), bytes, sizeof bytes, nullptr, nullptr);
	if (length <= 0) {
		error = EIO;
		return -1;
	}
	return copy_line(bytes, static_cast<std::size_t>(length), buffer, size);
}

} // namespace soinsu

#endif
