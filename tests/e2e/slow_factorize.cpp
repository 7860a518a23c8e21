// A factoring step that takes as long as a test says, for a build of the
// program whose clock readings a test can see in the seconds line.
//
// SOINSU_FACTORIZE_MS holds the milliseconds that each query's factoring
// takes, one number per query, separated by commas ("1500,2500"); queries
// past the list, or without it, take no added time. Linked in place of
// the program's own factorize, which it otherwise follows.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "soinsu/factorize.hpp"

namespace soinsu {

void factorize(std::int32_t query_value, factor_table& table)
{
	static const char* next = std::getenv("SOINSU_FACTORIZE_MS");
	if (next != nullptr && *next != '\0') {
		char* end = nullptr;
		const long ms = std::strtol(next, &end, 10);
		next = *end == ',' ? end + 1 : end;
		std::this_thread::sleep_for(std::chrono::milliseconds(ms));
	}
	echo_leftover(factor_on(chosen_path(), query_value, table));
}

} // namespace soinsu
