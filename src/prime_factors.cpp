// Finding the prime factors of a number.
//
// Twos are shifted out; then the table of odd primes is searched for the
// next prime that divides what is left, and each one found is divided out
// to its full power. The search stops at the square root of what is left:
// anything above 1 that remains then is prime, and larger than every
// prime found. It is echoed exactly when its square exceeds the query's
// number, which is when a trial division by every odd number up to the
// square root of the query would have left it undivided.
//
// factorize, the query's step, is kept apart in factorize.cpp, so that a
// test build can put a slower one in its place.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "prime_search.hpp"
#include "prime_table.hpp"
#include "soinsu/factorize.hpp"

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
	// The square root of a double is correctly rounded, and below 2^31 no
	// integer square lies close enough to a non-square for the floor to
	// come out wrong.
	return static_cast<std::int32_t>(std::sqrt(static_cast<double>(query_value)));
}

namespace {

// Opens the table's next row for prime with its exponent.
void add_row(factor_table& table, std::uint32_t prime, int exponent)
{
	++table.count;
	const auto row = static_cast<std::size_t>(table.count);
	table.primes[row] = static_cast<std::int32_t>(prime);
	table.exponents[row] = exponent;
}

primes::search search_of(search_path path)
{
	switch (path) {
#ifdef SOINSU_SEARCH_SSE2
	case search_path::sse2:
		return primes::search_sse2;
#endif
#ifdef SOINSU_SEARCH_WIDE
	case search_path::avx2:
		return primes::search_avx2;
	case search_path::avx512:
		return primes::search_avx512;
#endif
	default:
		return primes::search_portable;
	}
}

} // namespace

bool path_available(search_path path)
{
	switch (path) {
	case search_path::portable:
#ifdef SOINSU_SEARCH_SSE2
	case search_path::sse2:
#endif
		return true;
#ifdef SOINSU_SEARCH_WIDE
	case search_path::avx2:
		return __builtin_cpu_supports("avx2") != 0;
	case search_path::avx512:
		return __builtin_cpu_supports("avx512f") != 0;
#endif
	default:
		return false;
	}
}

search_path chosen_path()
{
	// The portable path is always there, so the search finds one.
	static const search_path chosen =
	    *std::find_if(std::rbegin(search_paths), std::rend(search_paths), path_available);
	return chosen;
}

std::int32_t factor_on(search_path path, std::int32_t query_value, factor_table& table)
{
	const primes::search search = search_of(path);
	auto rest = static_cast<std::uint32_t>(query_value);

	if (const int twos = std::countr_zero(rest); twos > 0) {
		add_row(table, 2, twos);
		rest >>= twos;
	}
	for (std::size_t row = 0;; ++row) {
		row = search(rest, row);
		if (row == primes::row_count || primes::table.prime[row] * primes::table.prime[row] > rest) {
			break; // no prime up to the square root of rest divides it: rest is 1 or prime
		}
		const std::uint32_t inverse = primes::table.inverse[row];
		const std::uint32_t limit = primes::table.limit[row];
		int exponent = 0;
		do {
			rest *= inverse; // the exact quotient
			++exponent;
		} while (rest * inverse <= limit);
		add_row(table, primes::table.prime[row], exponent);
	}

	if (rest == 1) {
		return 0;
	}
	add_row(table, rest, 1);
	return rest > static_cast<std::uint32_t>(divisor_bound(query_value)) ? static_cast<std::int32_t>(rest)
	                                                                     : 0;
}

void echo_leftover(std::int32_t echo)
{
	if (echo != 0) {
		std::printf("%ld", static_cast<long>(echo));
	}
	working_value = echo != 0 ? echo : 1;
}

} // namespace soinsu
