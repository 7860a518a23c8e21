// The report of one query: the elapsed-seconds line, then the number as a
// product of prime powers ("360 =2^3*3^2*5"), then two empty lines.
#include "soinsu/report.hpp"

#include <cstddef>
#include <cstdio>

#include "soinsu/messages.hpp"

namespace soinsu {

namespace {

// Writes row's prime, with "^exponent" unless the exponent is 1.
void print_power(const factor_table& table, std::int32_t row)
{
	const auto index = static_cast<std::size_t>(row);
	const auto prime = static_cast<long>(table.primes[index]);
	const auto exponent = static_cast<long>(table.exponents[index]);
	if (exponent == 1) {
		std::printf("%ld", prime);
	} else {
		std::printf("%ld^%ld", prime, exponent);
	}
}

} // namespace

void print_report(std::int32_t elapsed_ms, std::int32_t query_value, const factor_table& table)
{
	write_seconds_line(static_cast<long>(elapsed_ms / 1000));
	std::printf("%ld =", static_cast<long>(query_value));
	for (std::int32_t row = 1; row < table.count; ++row) {
		print_power(table, row);
		std::fputs("*", stdout);
	}
	// With count 0 the last row is the sentinel, and the product reads "1".
	print_power(table, table.count);
	std::fputs("\n\n\n", stdout);
}

} // namespace soinsu
