// The trial-division factorizer and the table it fills.
//
// Each distinct prime factor of a query's number goes into a factor_table
// row with its exponent, in increasing order of the prime. The prime
// factor above the square root of the number, when there is one, is the
// one the console echoes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace soinsu {

// 500 rows, far more than needed: a signed 32-bit value has at most nine
// distinct prime factors (2*3*5*...*23 = 223092870 fits, the product of
// the first ten primes does not), so rows 0 to 9 are all that is ever used.
inline constexpr std::int32_t factor_table_rows = 500;

// Distinct prime factors and their exponents for one query.
//
// Row 0 is a sentinel, prime 1 with exponent 1, so that a query of 1 is
// written as "1"; count is the number of the last used row.
struct factor_table {
	std::array<std::int32_t, factor_table_rows> primes;
	std::array<std::int32_t, factor_table_rows> exponents;
	std::int32_t count;
};

// Puts table into its empty state: count 0 and the sentinel row 0.
void clear_factor_table(factor_table& table);

// One way of searching the table of odd primes for the next divisor of a
// number. search returns the first row from `from` on whose prime divides
// n, looking at every row below `to` whose prime p has p * p <= n (and
// perhaps at a few rows more); the table's row count when there is none.
struct search_path {
	const char* name;  // as the benchmarks and the tests print it
	const char* needs; // the instruction set the CPU must have, as its makers name it; nullptr for none
	std::size_t (*search)(std::uint32_t n, std::size_t from, std::size_t to); // nullptr: not in this build
	bool (*cpu_runs)(); // whether this CPU has what the path needs; nullptr: every CPU does
	// How many rows a search must have ahead of it below the root for the
	// primality test of n to be made first, or beside it: a threshold
	// measured with bench_factorize, not worked out.
	std::size_t rows_before_test;
	// The bits of the first block's 64 rows whose primes divide n, all at
	// once; nullptr where the search takes those rows too.
	std::uint64_t (*first_block)(std::uint32_t n);
	// The search to the table's end racing the primality test of n (odd
	// n, above 1), step for step; it returns row_count as soon as n
	// passes the test, a few composites among them. nullptr where the
	// test goes before the search instead.
	std::size_t (*search_racing)(std::uint32_t n, std::size_t from);
};

// Every path for this kind of CPU, narrowest first, whether this build has
// it or not; the first, the portable one, is always there.
std::span<const search_path> search_paths();

// Returns whether this build has path and this CPU can run it.
bool path_available(const search_path& path);

// Returns the path that factorize takes: the widest one available, found
// at the first call.
const search_path& chosen_path();

// Fills the empty table with the prime factorization of query_value (at
// least 1), searching along path, which must be available; returns its
// prime factor above the square root of query_value, the last row, or 0
// when it has none.
std::int32_t factor_on(const search_path& path, std::int32_t query_value, factor_table& table);

// The odd composites below 2^31 that pass the strong probable-prime test
// to the base 2, in increasing order: the primality test takes a number
// that passes it and is not among them for a prime.
std::span<const std::uint32_t> base2_pseudoprimes();

// The query's factoring step: factor_on along the chosen path.
std::int32_t factorize(std::int32_t query_value, factor_table& table);

// A factoring step, factorize or one that stands in for it: fills the
// empty table with the factors of query_value and returns the prime to
// echo, or 0.
using factor_step = std::int32_t (*)(std::int32_t query_value, factor_table& table);

} // namespace soinsu
