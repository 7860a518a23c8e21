// The program with a factoring step that takes as long as a test says, so
// that a test can see the loop's clock readings in the seconds line and
// its output arriving while the factoring is still going on.
//
// SOINSU_FACTORIZE_MS holds the milliseconds that each query's factoring
// takes, one number per query, separated by commas ("1500,2500"); queries
// past the list, or without it, take no added time. The step sleeps that
// long, then factors as the program's own step does.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "soinsu/program.hpp"

namespace {

std::int32_t slow_factorize(std::int32_t query_value, soinsu::factor_table& table)
{
	static const char* next = std::getenv("SOINSU_FACTORIZE_MS");
	if (next != nullptr && *next != '\0') {
		char* end = nullptr;
		const long ms = std::strtol(next, &end, 10);
		next = *end == ',' ? end + 1 : end;
		std::this_thread::sleep_for(std::chrono::milliseconds(ms));
	}
	return soinsu::factorize(query_value, table);
}

} // namespace

int main(int argc, char** argv)
{
	return soinsu::run_program(argc, argv, slow_factorize);
}
