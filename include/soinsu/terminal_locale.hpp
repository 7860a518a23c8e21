// The locale's decision for the terminal on standard output: what the
// messages are converted to, and what typed lines are edited in.
#pragma once

#include <cstddef>

namespace soinsu {

// 63 bytes of a character set's name and the terminating zero.
inline constexpr std::size_t charset_name_size = 64;

// Returns whether the character set named (as the C library or iconv
// names it) is Shift_JIS or a superset with the same bytes for the
// messages.
bool is_shift_jis(const char* charset);

// Copies the character set part of a locale name ("ja_JP.UTF-8@euro" gives
// "UTF-8") into out and returns out; nullptr when the name has none, or
// one too long for out.
const char* charset_of_locale_name(const char* name, char (&out)[charset_name_size]);

// Returns the name of the locale in force for character types by the
// environment: LC_ALL, else LC_CTYPE, else LANG, the first set and not
// empty; nullptr when none is.
const char* locale_name_in_force();

// How the terminal on standard output is written to and read from, as
// its user's locale says.
struct terminal_locale {
	// The character set the messages are converted to; nullptr when they
	// go out as Shift_JIS (not a terminal, a Shift_JIS terminal, or one of
	// unknown kind).
	const char* charset;
	// The LC_CTYPE locale that typed lines are edited in ("" for the
	// user's own); nullptr when no locale can carry the terminal's text,
	// and the terminal's own line input reads the lines.
	const char* editing;
};

// Decides, for the terminal on fd, from the environment, both halves of
// terminal_locale (both nullptr when fd is no terminal); the
// process's own locale is left as C. With no locale asked for (C or POSIX
// from LANG or LC_CTYPE, LC_ALL unset) the terminal is taken as UTF-8; an
// explicit LC_ALL=C keeps the Shift_JIS bytes of a pipe. On Windows the
// console decides, and both halves are nullptr.
terminal_locale terminal_locale_in_force(int fd);

#ifndef _WIN32
// Returns the character set of the user's locale (read from its name when
// it is not installed), or nullptr when there is none; the process's own
// locale is left as C.
const char* locale_charset();
#endif

} // namespace soinsu
