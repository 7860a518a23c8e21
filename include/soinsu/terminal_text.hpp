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

#ifdef _WIN32

// The messages as UTF-16, for a console.
struct wide_messages {
	wchar_t title_line[converted_message_size];
	wchar_t instruction_line[converted_message_size];
	wchar_t progress_line[converted_message_size];
	wchar_t seconds_suffix[converted_message_size];
};

// Returns whether standard output is a Windows console, which takes the
// messages as UTF-16 whatever its code page.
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

// Converts UTF-8 text into the character set named, into out; false, with
// out empty, when iconv cannot convert all of it.
bool convert_from_utf8(const char* charset, std::string_view text, std::string& out);

// Converts every message into the character set named; false, with out
// unspecified, when the set cannot be converted to or cannot hold one of
// the messages exactly.
bool convert_messages(const char* charset, converted_messages& out);

// Returns the message set that points into converted, which must outlive it.
message_set messages_of(const converted_messages& converted);

#endif

} // namespace soinsu
