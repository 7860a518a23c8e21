// A POSIX build without libedit: no source of typed lines of its own, so
// a terminal's lines come as its own line discipline gives them.
#include "input_source.hpp"

#if !defined(SOINSU_LINE_EDITING) && !defined(_WIN32)

namespace soinsu {

line_source open_input_source(const char* /*editing*/)
{
	return nullptr;
}

void close_input_source()
{
}

} // namespace soinsu

#endif
