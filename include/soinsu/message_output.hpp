// Writing the messages on the program's output, in the form chosen once
// before anything is written.
#pragma once

#include "soinsu/streams.hpp"

namespace soinsu {

// The three messages that are whole lines.
enum class message_line { title, instruction, progress };

// Chooses how the messages go out: as Shift_JIS, converted to the
// terminal's charset (nullptr for none), or as UTF-16 text on a Windows
// console, whatever charset says. The program calls it once, before it
// writes anything; until then the messages go out as Shift_JIS.
void choose_messages(const char* charset);

// Writes one of the message lines to out.
void write_message(output_stream& out, message_line line);

// Writes the elapsed-seconds line for seconds to out.
void write_seconds_line(output_stream& out, long seconds);

} // namespace soinsu
