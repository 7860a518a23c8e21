// The trial-division factorizer and the table it fills.
//
// A query's number is divided down in the process-wide working_value; each
// distinct prime factor goes into a factor_table row with its exponent, in
// increasing order of the prime.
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

// Divides working_value (equal to query_value, at least 1, on entry) down
// into the empty table; a prime factor above the square root of
// query_value is echoed to standard output without a line end.
void factorize(std::int32_t query_value, factor_table& table);

} // namespace soinsu
