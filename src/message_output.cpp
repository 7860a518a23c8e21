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

// How the messages go out, chosen once, before anything is written:
//  - chosen holds the byte strings written: the Shift_JIS ones, or those
//    converted for the terminal, which point into converted;
//  - on a Windows console, on_console is set and wide, the messages as
//    UTF-16 text, is written in place of chosen.
struct message_form {
	message_set chosen = shift_jis_messages;
#ifdef _WIN32
	bool on_console = false;
	wide_messages wide;
#else
	converted_messages converted;
#endif
};

message_form form;

} // namespace

void choose_messages([[maybe_unused]] const char* charset)
{
#ifdef _WIN32
	form.on_console = console_output() && widen_messages(form.wide);
#else
	if (charset != nullptr && convert_messages(charset, form.converted)) {
		form.chosen = messages_of(form.converted);
	}
#endif
}

void write_message(output_stream& out, message_line line)
{
#ifdef _WIN32
	if (form.on_console) {
		write_to_windows_console(out, line == message_line::title         ? form.wide.title_line
		                              : line == message_line::instruction ? form.wide.instruction_line
		                                                                  : form.wide.progress_line);
		return;
	}
#endif
	put(out, line == message_line::title         ? form.chosen.title_line
	         : line == message_line::instruction ? form.chosen.instruction_line
	                                             : form.chosen.progress_line);
}

void write_seconds_line(output_stream& out, long seconds)
{
	char digits[24]; // a long's digits and sign
	const auto [end, failed] = std::to_chars(digits, digits + sizeof digits, seconds);
	const std::string_view number(digits, failed == std::errc{} ? static_cast<std::size_t>(end - digits) : 0);
#ifdef _WIN32
	if (form.on_console) {
		wchar_t text[sizeof digits + converted_message_size];
		std::size_t length = 0;
		for (const char digit : number) {
			text[length++] = static_cast<wchar_t>(digit);
		}
		std::wcscpy(text + length, form.wide.seconds_suffix);
		write_to_windows_console(out, text);
		return;
	}
#endif
	char text[sizeof digits + converted_message_size];
	static_assert(sizeof text <= stream_buffer_size, "a seconds line goes out in one piece");
	std::memcpy(text, number.data(), number.size());
	const std::size_t suffix = std::strlen(form.chosen.seconds_suffix);
	std::memcpy(text + number.size(), form.chosen.seconds_suffix, suffix);
	put(out, std::string_view(text, number.size() + suffix));
}

} // namespace soinsu
