// The locale's decision for the terminal on standard output, made once
// before anything is written: the character set the messages go out in,
// and the locale that typed lines are edited in, or none, when the
// terminal's own line input reads them.
#include "soinsu/terminal_locale.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string_view>

#ifndef _WIN32
#include <clocale>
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

// The rule for the terminal's locale, which web/node_terminal.js keeps
// too, in tables a test holds to these: the variables that name the
// locale, the first set and not empty; the names of no locale at all,
// which read UTF-8 unless LC_ALL gives them; and UTF-8's names.
constexpr const char* locale_variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
constexpr const char* plain_locales[] = {"C", "POSIX"};
constexpr const char* utf8_names[] = {"UTF-8", "UTF8"};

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
	for (const char* variable : locale_variables) {
		const char* value = std::getenv(variable);
		if (value != nullptr && *value != '\0') {
			return value;
		}
	}
	return nullptr;
}

#ifdef _WIN32

terminal_locale terminal_locale_in_force(int /*fd*/)
{
	return {nullptr, nullptr};
}

#else

namespace {

bool is_plain(const char* name)
{
	return std::any_of(std::begin(plain_locales), std::end(plain_locales),
	                   [name](const char* plain) { return std::strcmp(name, plain) == 0; });
}

// Returns whether a locale's character set is plain ASCII, which carries
// no Japanese text either way.
bool is_ascii(std::string_view charset)
{
	return same_name(charset, "ANSI_X3.4-1968") || same_name(charset, "ASCII") ||
	       same_name(charset, "US-ASCII");
}

bool is_utf8(std::string_view charset)
{
	return std::any_of(std::begin(utf8_names), std::end(utf8_names),
	                   [charset](const char* name) { return same_name(charset, name); });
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
		found.plain = is_plain(name);
		found.charset = charset_of_locale_name(name, storage);
	} else {
		found.plain = true;
	}
#else
	if (const char* set = std::setlocale(LC_CTYPE, ""); set != nullptr) {
		found.installed = true;
		found.plain = is_plain(set);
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

#endif

} // namespace soinsu
