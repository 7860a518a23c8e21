// Converting the messages for terminals that do not read Shift_JIS: the
// C library's iconv on POSIX hosts, UTF-16 for a Windows console. A text
// converts only when every character of it does: glibc's iconv fails on a
// character the set lacks, where musl's writes '*' and counts it. The web
// build's C library cannot write the Chinese and Japanese sets as glibc
// does; web/charsets.js writes those, from tables read off glibc's iconv.
#include "soinsu/terminal_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "soinsu/streams.hpp"
#include "windows_console.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <iconv.h>
#endif

#ifdef __EMSCRIPTEN__
// From web/charset_library.js: whether it writes charset, and the bytes it
// wrote of length bytes of UTF-8 text, or -1.
extern "C" int soinsu_script_writes(const char* charset);
extern "C" int soinsu_script_convert(const char* charset, const char* text, int length, char* out, int size);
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
	if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != 0 ||
	    iconv(cd, nullptr, nullptr, &out_ptr, &out_left) != 0) {
		return false;
	}
	*out_ptr = '\0';
	return in_left == 0;
}

// Converts each Shift_JIS message into its place in out with
// convert(message, place); false once one fails.
template <class Convert> bool convert_each(converted_messages& out, Convert convert)
{
	return convert(shift_jis::title_line, out.title_line) &&
	       convert(shift_jis::instruction_line, out.instruction_line) &&
	       convert(shift_jis::progress_line, out.progress_line) &&
	       convert(shift_jis::seconds_suffix, out.seconds_suffix);
}

#ifdef __EMSCRIPTEN__

// Converts UTF-8 text of length bytes into charset, by the script, into
// out, which holds size bytes; returns the length, or -1.
int script_convert(const char* charset, const char* text, std::size_t length, char* out, std::size_t size)
{
	if (length > INT_MAX || size > INT_MAX) {
		return -1;
	}
	return soinsu_script_convert(charset, text, static_cast<int>(length), out, static_cast<int>(size));
}

// convert_messages for a set the script writes: each message by way of UTF-8.
bool script_convert_messages(const char* charset, converted_messages& out)
{
	iconv_t cd = iconv_open("UTF-8", "SHIFT_JIS");
	if (reinterpret_cast<std::intptr_t>(cd) == -1) { // iconv_open failed
		return false;
	}
	const auto convert = [&](const char* text, char(&into)[converted_message_size]) {
		char utf8[converted_message_size];
		if (!convert_text(cd, text, utf8)) {
			return false;
		}
		const int length = script_convert(charset, utf8, std::strlen(utf8), into, sizeof into - 1);
		if (length < 0) {
			return false;
		}
		into[length] = '\0';
		return true;
	};
	const bool converted = convert_each(out, convert);
	iconv_close(cd);
	return converted;
}

#endif

#endif

} // namespace

#ifdef _WIN32

bool console_output()
{
	return windows_console_of(standard_output) != nullptr;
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
#ifdef __EMSCRIPTEN__
	if (soinsu_script_writes(charset) != 0) {
		out.assign(4 * text.size() + 16, '\0'); // more than any of these sets needs a character
		const int length = script_convert(charset, text.data(), text.size(), out.data(), out.size());
		out.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
		return length >= 0;
	}
#endif
	iconv_t cd = iconv_open(charset, "UTF-8");
	if (reinterpret_cast<std::intptr_t>(cd) == -1) { // iconv_open failed
		return false;
	}
	out.assign(4 * text.size() + 16, '\0');        // more than any character set needs a character
	char* in_ptr = const_cast<char*>(text.data()); // iconv does not write through it
	std::size_t in_left = text.size();
	char* out_ptr = out.data();
	std::size_t out_left = out.size();
	const bool converted = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == 0 &&
	                       iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == 0 && in_left == 0;
	iconv_close(cd);
	out.resize(converted ? out.size() - out_left : 0);
	return converted;
}

bool convert_messages(const char* charset, converted_messages& out)
{
#ifdef __EMSCRIPTEN__
	if (soinsu_script_writes(charset) != 0) {
		return script_convert_messages(charset, out);
	}
#endif
	// Code page 932 by either name: some C libraries (musl) lack "CP932".
	// The messages' characters are the same in both.
	iconv_t cd = iconv_open(charset, "CP932");
	if (reinterpret_cast<std::intptr_t>(cd) == -1) { // iconv_open failed
		cd = iconv_open(charset, "SHIFT_JIS");
	}
	if (reinterpret_cast<std::intptr_t>(cd) == -1) {
		return false;
	}
	const bool converted = convert_each(out, [cd](const char* text, char(&into)[converted_message_size]) {
		return convert_text(cd, text, into);
	});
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
