// The choice of the message texts the program writes.
#include "soinsu/messages.hpp"

namespace soinsu {

const message_set& console_messages()
{
	static const message_set chosen = shift_jis_messages;
	return chosen;
}

} // namespace soinsu
