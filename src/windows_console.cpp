// Typed lines on a Windows console: read as UTF-16 with ReadConsoleW,
// the console editing the line itself, and handed to the program as the
// code page 932 bytes that a Japanese console would give it. Ctrl-C and
// Ctrl-Break end the program with STATUS_CONTROL_C_EXIT from a console
// handler, on a thread of its own (Wine's default handler would end it
// with 0), while the read they cut short comes back empty: that read
// waits for the handler, so the program never ends as if its input had.
#include "windows_console.hpp"

#include "input_source.hpp"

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

// An event, set when Ctrl-C or Ctrl-Break was pressed, before the handler
// ends the program.
HANDLE interrupt_event = nullptr;

BOOL WINAPI end_on_interrupt(DWORD event)
{
	if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
		return FALSE; // a closed console or a logoff: the default handler's
	}
	SetEvent(interrupt_event);
	ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

// How long a read cut short waits for the console's handler.
constexpr DWORD interrupt_grace_ms = 2000;

// Ends the program as the console's Ctrl-C does, once the handler has run
// within the grace; returns when no Ctrl-C came.
void end_if_interrupted()
{
	if (interrupt_event != nullptr &&
	    WaitForSingleObject(interrupt_event, interrupt_grace_ms) == WAIT_OBJECT_0) {
		ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
	}
}

} // namespace

line_source open_input_source(const char* /*editing*/)
{
	if (windows_console_of(standard_input) == nullptr) {
		return nullptr;
	}
	interrupt_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
	if (interrupt_event != nullptr) {
		SetConsoleCtrlHandler(end_on_interrupt, TRUE);
	}
	return read_edited_line;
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
		const bool read = ReadConsoleW(GetStdHandle(STD_INPUT_HANDLE), wide, 1024, &got, nullptr) != 0;
		if (read && got > 0) {
			break;
		}
		const DWORD cause = GetLastError();
		if (!read && cause != ERROR_OPERATION_ABORTED) {
			error = cause == ERROR_INVALID_HANDLE ? EBADF : EIO;
			return -1;
		}
		// Nothing read: Ctrl-C or Ctrl-Break took the line away (Windows
		// says so, Wine may not), and its handler ends the program; else
		// the end of the input.
		end_if_interrupted();
		if (cause == ERROR_OPERATION_ABORTED) {
			continue;
		}
		return 0;
	}
	if (wide[0] == L'\x1A') {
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
