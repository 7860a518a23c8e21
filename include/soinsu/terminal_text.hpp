// The messages for a terminal that does not read Shift_JIS.
//
// When standard output is a terminal whose character set is not Shift_JIS
// but holds every message (UTF-8 above all, EUC-JP too), the messages are
// converted into it once, at start. Anything else, a pipe or a file above
// all, gets the Shift_JIS bytes unchanged.
#pragma once

#include "soinsu/messages.hpp"

namespace soinsu {

// 128 bytes hold any message in any character set of at most four bytes a
// character, with the terminating zero: the longest, the instruction line,
// has 28 characters and a line feed.
inline constexpr int converted_message_size = 128;

// Message texts converted into another character set, held in place.
struct converted_messages {
	char title_line[converted_message_size];
	char instruction_line[converted_message_size];
	char progress_line[converted_message_size];
	char seconds_format[converted_message_size];
};

// Returns the character set the terminal on standard output reads, when
// the messages must be converted for it; nullptr when they go out as
// Shift_JIS (not a terminal, a Shift_JIS terminal, or one of unknown kind).
const char* terminal_charset();

// Returns whether the character set named (as the C library or iconv
// names it) is Shift_JIS or a superset with the same bytes for the
// messages.
bool is_shift_jis(const char* charset);

// Converts every message into the character set named; false, with out
// unspecified, when the set cannot be converted to or cannot hold one of
// the messages exactly.
bool convert_messages(const char* charset, converted_messages& out);

// Returns the message set that points into converted.
message_set messages_of(const converted_messages& converted);

} // namespace soinsu
