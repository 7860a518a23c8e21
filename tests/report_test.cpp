// The report: whole seconds truncated toward zero, and the product line
// with its exponents, separators and the sentinel row.
#include <cstdint>
#include <ostream>
#include <string>

#include "gtest/gtest.h"

#include "message_texts.hpp"
#include "soinsu/report.hpp"
#include "support.hpp"

namespace soinsu {
namespace {

using test::rows;

// Returns a table holding the given rows after the sentinel.
factor_table table_of(const rows& factors)
{
	factor_table table;
	// The clear comes first because the loop counts up from the state it leaves.
	clear_factor_table(table);
	for (const auto& [prime, exponent] : factors) {
		// The count goes up before the row is stored, so the first pair lands just past the
		// sentinel and the count ends as the index of the last row. Nothing here checks the index,
		// so a case must fit the table.
		++table.count;
		table.primes[static_cast<std::size_t>(table.count)] = prime;
		table.exponents[static_cast<std::size_t>(table.count)] = exponent;
	}
	return table;
}

std::string report(std::int32_t elapsed_ms, std::int32_t query_value, const rows& factors)
{
	const factor_table table = table_of(factors);
	return test::written_by([&](output_stream& out) { print_report(out, elapsed_ms, query_value, table); });
}

struct SecondsCase {
	std::int32_t elapsed_ms;
	const char* seconds;
};

void PrintTo(const SecondsCase& c, std::ostream* os)
{
	*os << c.elapsed_ms << " ms";
}

class ReportSeconds : public testing::TestWithParam<SecondsCase> {};

TEST_P(ReportSeconds, TruncatesTowardZero)
{
	// The factor row stays fixed at 2^1, so only the seconds vary: 1999 ms must give "1", the
	// suffix with its own newline, then "2 =2".
	const std::string expected =
	    std::string(GetParam().seconds) + test::sjis(test::seconds_suffix_text) + "2 =2\n\n\n";
	EXPECT_EQ(report(GetParam().elapsed_ms, 2, {{2, 1}}), expected);
}

// Negative times tell truncation from rounding down: -1999 / 1000 is -1, not -2, and -999 gives
// "0" without a minus sign. INT32_MIN has no positive counterpart in 32 bits, so a report that
// negated it first would overflow.
const SecondsCase seconds_cases[] = {
    {0, "0"},
    {999, "0"},
    {1000, "1"},
    {1999, "1"},
    {2000, "2"},
    {-1, "0"},
    {-999, "0"},
    {-1000, "-1"},
    {-1999, "-1"},
    {-2000, "-2"},
    {INT32_MAX, "2147483"},
    {INT32_MIN, "-2147483"},
};
INSTANTIATE_TEST_SUITE_P(Limits, ReportSeconds, testing::ValuesIn(seconds_cases));

struct ProductCase {
	const char* name;
	std::int32_t query_value;
	// Leaves out the sentinel, which table_of adds.
	rows factors;
	const char* line;
};

void PrintTo(const ProductCase& c, std::ostream* os)
{
	*os << c.query_value;
}

class ReportProduct : public testing::TestWithParam<ProductCase> {};

TEST_P(ReportProduct, WritesPrimePowersAndTwoEmptyLines)
{
	const ProductCase& c = GetParam();
	const std::string expected =
	    std::string("0").append(test::sjis(test::seconds_suffix_text)) + c.line + "\n\n\n";
	EXPECT_EQ(report(0, c.query_value, c.factors), expected);
}

// An exponent of 1 is not written, and "*" stands only between rows: {2, 2}, {3, 1} gives "2^2*3".
// With no rows the sentinel supplies the "1". Nine rows are the most distinct primes that fit,
// since 223092870 * 29 exceeds INT32_MAX.
const ProductCase product_cases[] = {
    {"SentinelOnly", 1, {}, "1 =1"},
    {"OnePrime", 2, {{2, 1}}, "2 =2"},
    {"OnePower", 4, {{2, 2}}, "4 =2^2"},
    {"OddSquare", 9, {{3, 2}}, "9 =3^2"},
    {"PowerThenPrime", 12, {{2, 2}, {3, 1}}, "12 =2^2*3"},
    {"PowersThenPrime", 360, {{2, 3}, {3, 2}, {5, 1}}, "360 =2^3*3^2*5"},
    {"PrimeThenPower", 50, {{2, 1}, {5, 2}}, "50 =2*5^2"},
    {"NineRows",
     223092870,
     {{2, 1}, {3, 1}, {5, 1}, {7, 1}, {11, 1}, {13, 1}, {17, 1}, {19, 1}, {23, 1}},
     "223092870 =2*3*5*7*11*13*17*19*23"},
    {"LargestPowerOfTwo", 1073741824, {{2, 30}}, "1073741824 =2^30"},
    {"Prime97", 97, {{97, 1}}, "97 =97"},
    {"LargestValue", 2147483647, {{2147483647, 1}}, "2147483647 =2147483647"},
};
INSTANTIATE_TEST_SUITE_P(WorkedExamples, ReportProduct, testing::ValuesIn(product_cases), test::by_name{});

} // namespace
} // namespace soinsu
