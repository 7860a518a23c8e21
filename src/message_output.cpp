// Writing the messages: as Shift_JIS bytes, converted for the terminal on
// standard output, or on a Windows console as UTF-16 text. How is chosen
// once, by choose_messages, before anything is written.
#include "soinsu/message_output.hpp"

#include <charconv>
#include <cstring>
#include <string_view>

#include "soinsu/messages.hpp"
#include "soinsu/terminal_text.hpp"
#include "windows_console.hpp"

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
		write_to_windows_console(out, line == message_line::title         ? wide.title_line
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
	char digits[24]; // a long's digits and sign
	const auto [end, failed] = std::to_chars(digits, digits + sizeof digits, seconds);
	const std::string_view number(digits, failed == std::errc{} ? static_cast<std::size_t>(end - digits) : 0);
#ifdef _WIN32
	if (on_console) {
		wchar_t text[sizeof digits + converted_message_size];
		std::size_t length = 0;
		for (const char digit : number) {
			text[length++] = static_cast<wchar_t>(digit);
		}
		std::wcscpy(text + length, wide.seconds_suffix);
		write_to_windows_console(out, text);
		return;
	}
#endif
	char text[sizeof digits + converted_message_size];
	static_assert(sizeof text <= stream_buffer_size, "a seconds line goes out in one piece");
	std::memcpy(text, number.data(), number.size());
	const std::size_t suffix = std::strlen(chosen.seconds_suffix);
	std::memcpy(text + number.size(), chosen.seconds_suffix, suffix);
	put(out, std::string_view(text, number.size() + suffix));
}

} // namespace soinsu
