// Writing the messages: as Shift_JIS bytes, converted for the terminal on
// standard output, or on a Windows console as UTF-16 text. How is chosen
// once, by choose_messages, before anything is written.
#include "soinsu/messages.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "soinsu/terminal_text.hpp"

#ifdef _WIN32
#include <cwchar>
#endif

namespace soinsu {

namespace {

message_set chosen = shift_jis_messages;

#ifdef _WIN32
bool on_console = false;
wide_messages wide;
#else
converted_messages converted;
#endif

} // namespace

void choose_messages([[maybe_unused]] const char* charset)
{
#ifdef _WIN32
	on_console = console_output() && widen_messages(wide);
#else
	if (charset != nullptr && convert_messages(charset, converted)) {
		chosen = messages_of(converted);
	}
#endif
}

void write_message(output_stream& out, message_line line)
{
#ifdef _WIN32
	if (on_console) {
		put_console(out, line == message_line::title         ? wide.title_line
		                 : line == message_line::instruction ? wide.instruction_line
		                                                     : wide.progress_line);
		return;
	}
#endif
	put(out, line == message_line::title         ? chosen.title_line
	         : line == message_line::instruction ? chosen.instruction_line
	                                             : chosen.progress_line);
}

void write_seconds_line(output_stream& out, long seconds)
{
#ifdef _WIN32
	if (on_console) {
		wchar_t text[converted_message_size + 16]; // the text and up to 11 characters of digits and sign
		if (std::swprintf(text, sizeof text / sizeof text[0], wide.seconds_format, seconds) < 0) {
			out.error = EIO;
			return;
		}
		put_console(out, text);
		return;
	}
#endif
	// The format holds one %ld, checked when it was converted.
	char text[converted_message_size + 16];
	static_assert(sizeof text <= stream_buffer_size, "a seconds line goes out in one piece");
	const int length = std::snprintf(text, sizeof text, chosen.seconds_format, seconds);
	put(out, std::string_view(
	             text, static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(sizeof text) - 1))));
}

} // namespace soinsu
