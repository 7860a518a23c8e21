// Trial division of one query's number.
//
// The divisor 2 is tried first, then every odd number from 3 up to the
// square root of the query: a composite divisor never divides, since its
// prime factors are gone by the time it is reached. Whatever is left above
// 1 after the loop is a prime larger than that square root; it is echoed
// and becomes the last row.
#include "soinsu/factorize.hpp"

#include <cmath>
#include <cstddef>
#include <cstdio>

namespace soinsu {

std::int32_t working_value = 0;

void clear_factor_table(factor_table& table)
{
	table.count = 0;
	table.primes[0] = 1;
	table.exponents[0] = 1;
}

std::int32_t divisor_bound(std::int32_t query_value)
{
	// d <= floor(sqrt(q)) is the same test as d < q / d + 1 for every
	// positive d, so the bound is worked out once instead of with a second
	// division per tested divisor. The square root of a double is correctly
	// rounded, and below 2^31 no integer square lies close enough to a
	// non-square for the floor to come out wrong.
	return static_cast<std::int32_t>(std::sqrt(static_cast<double>(query_value)));
}

namespace {

// Returns the index of the table's last used row.
std::size_t row(const factor_table& table)
{
	return static_cast<std::size_t>(table.count);
}

// Divides rest by d, which divides it exactly, and counts d in the table:
// a new row when d is not the divisor counted last.
void record_division(factor_table& table, std::int32_t& rest, std::int32_t d, std::int32_t& last_divisor)
{
	if (d != last_divisor) {
		++table.count;
		table.primes[row(table)] = d;
		table.exponents[row(table)] = 0;
	}
	++table.exponents[row(table)];
	last_divisor = d;
	rest /= d;
}

} // namespace

void factorize(std::int32_t query_value, factor_table& table)
{
	// A local copy, so that the loop keeps it in a register; it is stored
	// back before anything else can look at it.
	std::int32_t rest = working_value;
	std::int32_t last_divisor = 0;

	while (rest % 2 == 0) {
		record_division(table, rest, 2, last_divisor);
	}

	const std::int32_t bound = divisor_bound(query_value);
	std::int32_t d = 3;
	while (d <= bound) {
		if (rest % d == 0) {
			record_division(table, rest, d, last_divisor); // and test d again
		} else {
			d += 2;
		}
		if (rest == 1) {
			break; // nothing left to divide
		}
	}

	if (rest != 1) {
		std::printf("%ld", static_cast<long>(rest));
		++table.count;
		table.primes[row(table)] = rest;
		table.exponents[row(table)] = 1;
	}
	working_value = rest;
}

} // namespace soinsu
