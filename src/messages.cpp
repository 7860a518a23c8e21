// Writing the messages: as Shift_JIS bytes, converted for the terminal on
// standard output, or on a Windows console as UTF-16 text. How is chosen
// once, by choose_messages, before anything is written.
#include "soinsu/messages.hpp"

#include <cstdio>

#include "soinsu/terminal_text.hpp"

#ifdef _WIN32
#include <cwchar>
#include <windows.h>
#endif

namespace soinsu {

namespace {

message_set chosen = shift_jis_messages;

#ifdef _WIN32
bool on_console = false;
bool lost = false;
wide_messages wide;

// Writes text to the console; a failure is kept for messages_lost.
void write_wide(const wchar_t* text)
{
	const auto length = static_cast<DWORD>(std::wcslen(text));
	DWORD written = 0;
	if (WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr) == 0 ||
	    written != length) {
		lost = true;
	}
}
#else
converted_messages converted;
#endif

} // namespace

void choose_messages()
{
#ifdef _WIN32
	on_console = console_output() && widen_messages(wide);
#else
	const char* charset = terminal_charset();
	if (charset != nullptr && convert_messages(charset, converted)) {
		chosen = messages_of(converted);
	}
#endif
}

void write_message(message_line line)
{
#ifdef _WIN32
	if (on_console) {
		write_wide(line == message_line::title         ? wide.title_line
		           : line == message_line::instruction ? wide.instruction_line
		                                               : wide.progress_line);
		return;
	}
#endif
	std::fputs(line == message_line::title         ? chosen.title_line
	           : line == message_line::instruction ? chosen.instruction_line
	                                               : chosen.progress_line,
	           stdout);
}

void write_seconds_line(long seconds)
{
#ifdef _WIN32
	if (on_console) {
		wchar_t text[converted_message_size + 16]; // the text and up to 11 characters of digits and sign
		if (std::swprintf(text, sizeof text / sizeof text[0], wide.seconds_format, seconds) < 0) {
			lost = true;
			return;
		}
		write_wide(text);
		return;
	}
#endif
	std::printf(chosen.seconds_format, seconds);
}

bool messages_lost()
{
#ifdef _WIN32
	return lost;
#else
	return false;
#endif
}

} // namespace soinsu
