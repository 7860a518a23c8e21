// The query's factoring step: the factors into the table, the echo of a
// prime factor above the square root, and what working_value is left
// holding.
#include "soinsu/factorize.hpp"

#include <cstdio>

namespace soinsu {

void factorize(std::int32_t query_value, factor_table& table)
{
	const std::int32_t echo = factor_on(chosen_path(), query_value, table);
	if (echo != 0) {
		std::printf("%ld", static_cast<long>(echo));
	}
	working_value = echo != 0 ? echo : 1;
}

} // namespace soinsu
