// The trial-division factorizer and the table it fills.
//
// Each distinct prime factor of a query's number goes into a factor_table
// row with its exponent, in increasing order of the prime; the process-wide
// working_value is left holding the echoed prime, or 1.
#pragma once

#include <array>
#include <cstdint>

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

// The part of the query's number not yet divided out.
extern std::int32_t working_value;

// Puts table into its empty state: count 0 and the sentinel row 0.
void clear_factor_table(factor_table& table);

// Returns the largest divisor the odd-divisor loop tests for query_value,
// that is floor(sqrt(query_value)); query_value must be at least 1.
std::int32_t divisor_bound(std::int32_t query_value);

// The ways of searching for prime factors, one for each instruction set
// that can test many primes at once; all of them give the same results.
enum class search_path {
	portable, // one prime at a time, on any CPU
	sse2,     // 4 primes an instruction, on every x86-64 CPU
	avx2,     // 8
	avx512,   // 16
};

// Every path, narrowest first.
inline constexpr search_path search_paths[] = {search_path::portable, search_path::sse2, search_path::avx2,
                                               search_path::avx512};

// Returns whether this build has path and this CPU can run it.
bool path_available(search_path path);

// Returns the path that factorize takes: the widest one available, found
// at the first call.
search_path chosen_path();

// Fills the empty table with the prime factorization of query_value (at
// least 1), searching along path, which must be available; returns its
// prime factor above the square root of query_value, the last row, or 0
// when it has none. Writes nothing but the table.
std::int32_t factor_on(search_path path, std::int32_t query_value, factor_table& table);

// Echoes the prime that factor_on returned to standard output, without a
// line end, and leaves it in working_value; with 0, echoes nothing and
// leaves 1. This is how factorize ends.
void echo_leftover(std::int32_t echo);

// Fills the empty table with the prime factorization of query_value (at
// least 1) and echoes to standard output, without a line end, its prime
// factor above the square root of query_value; leaves that prime in
// working_value, or 1 when there is none.
void factorize(std::int32_t query_value, factor_table& table);

} // namespace soinsu
