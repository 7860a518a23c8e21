// The messages for a terminal that does not read Shift_JIS.
//
// On POSIX hosts, when standard output is a terminal whose character set
// is not Shift_JIS but holds every message (UTF-8 above all, EUC-JP too),
// the messages are converted into it once, at start. On Windows, a console
// gets them as UTF-16 text, which it shows whatever its code page. Anything
// else, a pipe or a file above all, gets the Shift_JIS bytes unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "soinsu/messages.hpp"

namespace soinsu {

// 128 units hold any message with its terminating zero, in a character set
// that keeps ASCII in one byte and needs at most four for any other
// character: there the longest is the instruction line, 28 Japanese
// characters and a line feed, 113 bytes at most. As UTF-16 for a Windows
// console, the longest is the title, 49 characters and CR LF.
inline constexpr int converted_message_size = 128;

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

#ifdef _WIN32

// The messages as UTF-16, for a console.
struct wide_messages {
	wchar_t title_line[converted_message_size];
	wchar_t instruction_line[converted_message_size];
	wchar_t progress_line[converted_message_size];
	wchar_t seconds_suffix[converted_message_size];
};

// Returns whether standard output is a console.
bool console_output();

// Converts every message from code page 932 into out; false when one
// cannot be converted.
bool widen_messages(wide_messages& out);

#else

// Message texts converted into another character set, held in place.
struct converted_messages {
	char title_line[converted_message_size];
	char instruction_line[converted_message_size];
	char progress_line[converted_message_size];
	char seconds_suffix[converted_message_size];
};

// Returns the character set of the user's locale (read from its name when
// it is not installed), or nullptr when there is none; the process's own
// locale is left as C.
const char* locale_charset();

// Converts UTF-8 text into the character set named, into out; false, with
// out empty, when iconv cannot convert all of it.
bool convert_from_utf8(const char* charset, std::string_view text, std::string& out);

// Converts every message into the character set named; false, with out
// unspecified, when the set cannot be converted to or cannot hold one of
// the messages exactly.
bool convert_messages(const char* charset, converted_messages& out);

// Returns the message set that points into converted.
message_set messages_of(const converted_messages& converted);

#endif

} // namespace soinsu
