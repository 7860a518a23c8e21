// Converting the messages for terminals that do not read Shift_JIS: the
// C library's iconv on POSIX hosts, UTF-16 for a Windows console.
#include "soinsu/terminal_text.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "console_streams.hpp"
#include "soinsu/streams.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>
#endif

namespace soinsu {

namespace {

// Returns whether a and b name the same thing, ignoring case and the
// punctuation that character set names differ in ("Shift_JIS", "shift-jis").
bool same_name(std::string_view a, std::string_view b)
{
	const auto significant = [](std::string_view s, std::size_t& at) {
		while (at < s.size() && (s[at] == '-' || s[at] == '_')) {
			++at;
		}
		return at < s.size();
	};
	std::size_t i = 0;
	std::size_t j = 0;
	for (;;) {
		const bool more_a = significant(a, i);
		const bool more_b = significant(b, j);
		if (!more_a || !more_b) {
			return more_a == more_b;
		}
		if (std::toupper(static_cast<unsigned char>(a[i])) !=
		    std::toupper(static_cast<unsigned char>(b[j]))) {
			return false;
		}
		++i;
		++j;
	}
}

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

bool is_shift_jis(const char* charset)
{
	static constexpr const char* names[] = {
	    "Shift_JIS", "SJIS", "CP932", "Windows-31J", "MS_Kanji", "csShiftJIS", "Shift_JISX0213",
	};
	return std::any_of(std::begin(names), std::end(names),
	                   [charset](const char* name) { return same_name(charset, name); });
}

const char* charset_of_locale_name(const char* name, char (&out)[charset_name_size])
{
	const char* dot = std::strchr(name, '.');
	if (dot == nullptr) {
		return nullptr;
	}
	const std::size_t length = std::strcspn(dot + 1, "@");
	if (length == 0 || length >= sizeof out) {
		return nullptr;
	}
	std::memcpy(out, dot + 1, length);
	out[length] = '\0';
	return out;
}

const char* locale_name_in_force()
{
	for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
		const char* value = std::getenv(variable);
		if (value != nullptr && *value != '\0') {
			return value;
		}
	}
	return nullptr;
}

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

terminal_locale terminal_locale_in_force(int /*fd*/)
{
	return {nullptr, nullptr};
}

bool widen_messages(wide_messages& out)
{
	return widen_text(shift_jis::title_line, out.title_line) &&
	       widen_text(shift_jis::instruction_line, out.instruction_line) &&
	       widen_text(shift_jis::progress_line, out.progress_line) &&
	       widen_text(shift_jis::seconds_suffix, out.seconds_suffix);
}

#else

namespace {

// Returns whether a locale's character set is plain ASCII, which carries
// no Japanese text either way.
bool is_ascii(std::string_view charset)
{
	return same_name(charset, "ANSI_X3.4-1968") || same_name(charset, "ASCII") ||
	       same_name(charset, "US-ASCII");
}

bool is_utf8(std::string_view charset)
{
	return same_name(charset, "UTF-8") || same_name(charset, "UTF8");
}

// What the user's locale says of character types.
struct user_locale {
	const char* charset; // read from the name when the locale is not installed; nullptr when unknown
	bool installed;
	bool plain; // the C or POSIX locale itself
};

// Reads the user's locale, its character set into storage; the process's
// own locale is put back to C.
user_locale read_user_locale(char (&storage)[charset_name_size])
{
	user_locale found{nullptr, false, false};
#ifdef __EMSCRIPTEN__
	// This C library takes any locale name and says UTF-8 of each: the
	// name itself says what the terminal reads (the page names Shift_JIS).
	if (const char* name = locale_name_in_force(); name != nullptr) {
		found.installed = true;
		found.plain = std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
		found.charset = charset_of_locale_name(name, storage);
	} else {
		found.plain = true;
	}
#else
	if (const char* set = std::setlocale(LC_CTYPE, ""); set != nullptr) {
		found.installed = true;
		found.plain = std::strcmp(set, "C") == 0 || std::strcmp(set, "POSIX") == 0;
		const char* codeset = nl_langinfo(CODESET);
		if (codeset != nullptr && std::strlen(codeset) < sizeof storage) {
			found.charset = std::strcpy(storage, codeset);
		}
		std::setlocale(LC_CTYPE, "C");
	} else if (const char* name = locale_name_in_force(); name != nullptr) {
		// A locale that is named but not installed still says what the
		// terminal reads; iconv does not need the locale to convert to it.
		found.charset = charset_of_locale_name(name, storage);
	}
#endif
	return found;
}

} // namespace

terminal_locale terminal_locale_in_force(int fd)
{
	if (isatty(fd) == 0) {
		return {nullptr, nullptr};
	}
	static char charset[charset_name_size];
	const user_locale user = read_user_locale(charset);
	const char* all = std::getenv("LC_ALL");
	terminal_locale chosen{user.charset, nullptr};
	if (user.plain && (all == nullptr || *all == '\0')) {
		// No locale was asked for: the terminal is taken as UTF-8, by
		// Python's rule (PEP 538), as nearly every terminal now is.
		chosen = {"UTF-8", "C.UTF-8"};
	} else if (user.installed) {
		chosen.editing = user.charset != nullptr && !is_ascii(user.charset) ? "" : nullptr;
	} else {
		// A UTF-8 terminal whose locale is missing is edited in C.UTF-8.
		chosen.editing = user.charset != nullptr && is_utf8(user.charset) ? "C.UTF-8" : nullptr;
	}
	if (chosen.charset != nullptr && is_shift_jis(chosen.charset)) {
		chosen.charset = nullptr; // the messages are written as they are
	}
	return chosen;
}

const char* locale_charset()
{
	static char charset[charset_name_size];
	return read_user_locale(charset).charset;
}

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
