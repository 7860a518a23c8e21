// The query's factoring step: the factors into the table, the echo of a
// prime factor above the square root, and what working_value is left
// holding.
#include "soinsu/factorize.hpp"

namespace soinsu {

void factorize(std::int32_t query_value, factor_table& table)
{
	echo_leftover(factor_on(chosen_path(), query_value, table));
}

} // namespace soinsu
