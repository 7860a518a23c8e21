// The choice of the message texts the program writes: Shift_JIS, or the
// character set of the terminal it writes to.
#include "soinsu/messages.hpp"

#include "soinsu/terminal_text.hpp"

namespace soinsu {

const message_set& console_messages()
{
	static converted_messages converted;
	static const message_set chosen = [] {
		const char* charset = terminal_charset();
		if (charset != nullptr && convert_messages(charset, converted)) {
			return messages_of(converted);
		}
		return shift_jis_messages;
	}();
	return chosen;
}

} // namespace soinsu
