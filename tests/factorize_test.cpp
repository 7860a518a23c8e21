// The factorizer: the worked examples, the limits of 32 bits, and a sweep
// checked against trial division by every number up to the root.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

#include "prime_table.hpp"
#include "soinsu/factorize.hpp"
#include "support.hpp"

namespace soinsu {
namespace {

using test::rows;

// The sentinel row 0 is left out of the rows, and an echo of 0 is kept as an empty string, so a
// case can be written as plain literals.
struct outcome {
	rows table_rows;
	std::string echo; // as the console writes it
};

// Runs one query's factoring step and returns what it found.
outcome factor(std::int32_t query_value)
{
	factor_table table;
	// The table must be cleared before factorize runs, since the checks below rely on row 0
	// holding 1 to the power 1.
	clear_factor_table(table);
	outcome result;
	const std::int32_t echo = factorize(query_value, table);
	result.echo = echo != 0 ? std::to_string(echo) : "";
	// Found primes start at row 1, so the last one sits at index count itself, not count - 1.
	for (std::size_t row = 1; row <= static_cast<std::size_t>(table.count); ++row) {
		result.table_rows.emplace_back(table.primes[row], table.exponents[row]);
	}
	// factorize must leave the sentinel row as it was. These are EXPECT checks because ASSERT
	// returns without a value and does not compile in a function that returns one.
	EXPECT_EQ(table.primes[0], 1);
	EXPECT_EQ(table.exponents[0], 1);
	return result;
}

struct FactorCase {
	const char* name;
	std::int32_t query_value;
	rows expected_rows;
	const char* echo;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FactorCase.
void PrintTo(const FactorCase& c, std::ostream* os)
{
	*os << c.query_value;
}

class Factorize : public testing::TestWithParam<FactorCase> {};

TEST_P(Factorize, FillsTheTableAndEchoesTheLeftover)
{
	const FactorCase& c = GetParam();
	const outcome got = factor(c.query_value);
	EXPECT_EQ(got.table_rows, c.expected_rows);
	EXPECT_EQ(got.echo, c.echo);
}

// The echo appears only when the largest prime is odd and its square exceeds the value: 6 echoes 3
// because 9 > 6, while 12 does not because 9 < 12, and 2 does not because it is even.
const FactorCase trivial_cases[] = {
    {"One", 1, {}, ""},
    {"Two", 2, {{2, 1}}, ""},
    {"Three", 3, {{3, 1}}, "3"},
    {"Six", 6, {{2, 1}, {3, 1}}, "3"},
    {"Twelve", 12, {{2, 2}, {3, 1}}, ""},
    {"Fifteen", 15, {{3, 1}, {5, 1}}, "5"},
    {"Primes2357", 210, {{2, 1}, {3, 1}, {5, 1}, {7, 1}}, ""},
    {"Primes13And17", 221, {{13, 1}, {17, 1}}, "17"},
    {"ThreeSixty", 360, {{2, 3}, {3, 2}, {5, 1}}, ""},
    {"Prime97", 97, {{97, 1}}, "97"},
};
INSTANTIATE_TEST_SUITE_P(Trivial, Factorize, testing::ValuesIn(trivial_cases), test::by_name{});

// 2147117569 is 46337 squared, so the square equals the value instead of exceeding it and there is
// no echo.
const FactorCase prime_power_cases[] = {
    {"Nine", 9, {{3, 2}}, ""},
    {"ThreeToThe19", 1162261467, {{3, 19}}, ""},
    {"SquareOfLargestPrimeBelowBound", 2147117569, {{46337, 2}}, ""},
    {"TwoToThe30", 1073741824, {{2, 30}}, ""},
};
INSTANTIATE_TEST_SUITE_P(PrimePowers, Factorize, testing::ValuesIn(prime_power_cases), test::by_name{});

// 223092870 is the product of the nine smallest primes. Multiplying by the next, 29, would pass
// 2^31, so no value fills more than nine rows.
const FactorCase limit_cases[] = {
    {"LargestValue", 2147483647, {{2147483647, 1}}, "2147483647"},
    {"OneBelowLargest", 2147483646, {{2, 1}, {3, 2}, {7, 1}, {11, 1}, {31, 1}, {151, 1}, {331, 1}}, ""},
    {"NineDistinctPrimes",
     223092870,
     {{2, 1}, {3, 1}, {5, 1}, {7, 1}, {11, 1}, {13, 1}, {17, 1}, {19, 1}, {23, 1}},
     ""},
    {"TwoPrimesNearTheRoot", 2146654199, {{46327, 1}, {46337, 1}}, "46337"},
    {"TwiceALargePrime", 2147483578, {{2, 1}, {1073741789, 1}}, "1073741789"},
};
INSTANTIATE_TEST_SUITE_P(Limits, Factorize, testing::ValuesIn(limit_cases), test::by_name{});

class FactorizePowerOfTwo : public testing::TestWithParam<int> {};

TEST_P(FactorizePowerOfTwo, GivesOneRowAndNoEcho)
{
	const int k = GetParam();
	const outcome got = factor(static_cast<std::int32_t>(std::uint32_t{1} << k));
	EXPECT_EQ(got.table_rows, (rows{{2, k}}));
	EXPECT_EQ(got.echo, "");
}

// The end of Range is excluded, so k runs from 1 to 30; 2^31 would not fit in a signed 32-bit
// value.
INSTANTIATE_TEST_SUITE_P(PrimePowers, FactorizePowerOfTwo, testing::Range(1, 31));

// The factorization by the plainest means: 64-bit trial division by every
// number up to the square root.
rows rows_by_trial_division(std::int64_t n)
{
	rows result;
	// n shrinks as factors are divided out, so a composite p never divides it. For 12, p = 2
	// leaves 3 with exponent 2, and 2 * 2 > 3 ends the loop.
	for (std::int64_t p = 2; p * p <= n; ++p) {
		std::int32_t exponent = 0;
		for (; n % p == 0; n /= p) {
			++exponent;
		}
		if (exponent > 0) {
			result.emplace_back(static_cast<std::int32_t>(p), exponent);
		}
	}
	// What is left above 1 has no divisor up to its root, so it is prime: the 3 left from 12
	// becomes the last row.
	if (n > 1) {
		result.emplace_back(static_cast<std::int32_t>(n), 1);
	}
	return result;
}

// The echo is the largest prime factor exactly when it is odd and its
// square is above the number.
std::string echo_by_its_rule(std::int64_t n, const rows& factors)
{
	// The value 1 has no rows, and back() on an empty vector is undefined.
	if (factors.empty()) {
		return "";
	}
	const std::int64_t p = factors.back().first;
	return p % 2 == 1 && p * p > n ? std::to_string(p) : "";
}

// Checks every value of the sweep against trial division by every number
// and the rule of the echo, which know nothing of the factorizer's loop.
void expect_matches_trial_division(const std::vector<std::int32_t>& values)
{
	for (const std::int32_t value : values) {
		const rows expected = rows_by_trial_division(value);
		const outcome got = factor(value);
		// ASSERT leaves this function at the first mismatch, so a broken factorizer does not flood
		// the log with thousands of failures.
		ASSERT_EQ(got.table_rows, expected) << "for " << value;
		ASSERT_EQ(got.echo, echo_by_its_rule(value, expected)) << "for " << value;
	}
}

TEST(FactorizeSweep, MatchesReferenceForSmallValues)
{
	std::vector<std::int32_t> values;
	for (std::int32_t value = 1; value <= 20000; ++value) {
		values.push_back(value);
	}
	expect_matches_trial_division(values);
}

TEST(FactorizeSweep, MatchesReferenceAroundSquaresOfPrimes)
{
	std::vector<std::int32_t> values;
	// The largest value built here, 46337 * 46339 = 2147210243, still fits in 32 bits; a larger
	// prime in this list could overflow the int32 arithmetic.
	for (const std::int32_t p : {3, 5, 7, 46301, 46307, 46309, 46327, 46337}) {
		for (std::int32_t delta = -2; delta <= 2; ++delta) {
			values.push_back(p * p + delta);
		}
		values.push_back(p * (p + 2));
	}
	expect_matches_trial_division(values);
}

TEST(FactorizeSweep, MatchesReferenceNearTheLargestValue)
{
	std::vector<std::int32_t> values;
	// Counting down avoids stepping past INT32_MAX, which would overflow the loop variable.
	for (std::int32_t value = INT32_MAX; value > INT32_MAX - 300; --value) {
		values.push_back(value);
	}
	expect_matches_trial_division(values);
}

// The portable search stops at this root: one too small would lose a
// factor of a square's neighbour.
TEST(FloorRoot, IsTheFloorOfTheSquareRootAroundEverySquare)
{
	for (std::uint64_t k = 1; k * k <= INT32_MAX; ++k) {
		for (std::uint64_t n = k * k - 1; n <= k * k + 1 && n <= INT32_MAX; ++n) {
			const std::uint64_t root = n < k * k ? k - 1 : k;
			ASSERT_EQ(primes::floor_root(static_cast<std::uint32_t>(n)), root) << "for " << n;
		}
	}
	EXPECT_EQ(primes::floor_root(INT32_MAX), 46340U);
}

} // namespace
} // namespace soinsu
