// Converting the messages for terminals that do not read Shift_JIS: the
// C library's iconv on POSIX hosts, UTF-16 for a Windows console.
#include "soinsu/terminal_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "console_streams.hpp"
#include "soinsu/streams.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace soinsu {

namespace {

#ifndef _WIN32

// Converts text with the open descriptor into out; false unless all of it
// converts exactly and fits with the terminating zero.
bool convert_text(iconv_t cd, const char* text, char (&out)[converted_message_size])
{
	iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
	// iconv takes a non-const input pointer on some hosts, but never
	// writes through it.
	char* in_ptr = const_cast<char*>(text);
	std::size_t in_left = std::strlen(text);
	char* out_ptr = out;
	std::size_t out_left = sizeof out - 1;
	if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
	    iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<std::size_t>(-1)) {
		return false;
	}
	*out_ptr = '\0';
	return in_left == 0;
}

#endif

} // namespace

#ifdef _WIN32

bool console_output()
{
	return console_of(standard_output) != nullptr;
}

namespace {

// Converts text from code page 932 into out; false unless all of it
// converts and fits.
bool widen_text(const char* text, wchar_t (&out)[converted_message_size])
{
	return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, text, -1, out, converted_message_size) > 0;
}

} // namespace

bool widen_messages(wide_messages& out)
{
	return widen_text(shift_jis::title_line, out.title_line) &&
	       widen_text(shift_jis::instruction_line, out.instruction_line) &&
	       widen_text(shift_jis::progress_line, out.progress_line) &&
	       widen_text(shift_jis::seconds_suffix, out.seconds_suffix);
}

#else

bool convert_from_utf8(const char* charset, std::string_view text, std::string& out)
{
	iconv_t cd = iconv_open(charset, "UTF-8");
	if (reinterpret_cast<std::intptr_t>(cd) == -1) { // iconv_open failed
		return false;
	}
	out.assign(4 * text.size() + 16, '\0');        // more than any character set needs a character
	char* in_ptr = const_cast<char*>(text.data()); // iconv does not write through it
	std::size_t in_left = text.size();
	char* out_ptr = out.data();
	std::size_t out_left = out.size();
	const bool converted =
	    iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) &&
	    iconv(cd, nullptr, nullptr, &out_ptr, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
	iconv_close(cd);
	out.resize(converted ? out.size() - out_left : 0);
	return converted;
}

bool convert_messages(const char* charset, converted_messages& out)
{
	// Code page 932 by either name: some C libraries (musl) lack "CP932".
	// The messages' characters are the same in both.
	iconv_t cd = iconv_open(charset, "CP932");
	if (reinterpret_cast<std::intptr_t>(cd) == -1) { // iconv_open failed
		cd = iconv_open(charset, "SHIFT_JIS");
	}
	if (reinterpret_cast<std::intptr_t>(cd) == -1) {
		return false;
	}
	const bool converted = convert_text(cd, shift_jis::title_line, out.title_line) &&
	                       convert_text(cd, shift_jis::instruction_line, out.instruction_line) &&
	                       convert_text(cd, shift_jis::progress_line, out.progress_line) &&
	                       convert_text(cd, shift_jis::seconds_suffix, out.seconds_suffix);
	iconv_close(cd);
	return converted;
}

message_set messages_of(const converted_messages& converted)
{
	return {converted.title_line, converted.instruction_line, converted.progress_line,
	        converted.seconds_suffix};
}

#endif

} // namespace soinsu
