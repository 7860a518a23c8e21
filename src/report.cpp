// The report of one query: the elapsed-seconds line, then the number as a
// product of prime powers ("360 =2^3*3^2*5"), then two empty lines.
#include "soinsu/report.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "soinsu/messages.hpp"

namespace soinsu {

namespace {

// The longest product line: "2147483647 =", then at most nine powers of
// at most "2147483647^30*" each, with the three line ends; 256 bytes hold
// it with room to spare.
constexpr std::size_t product_line_size = 256;

// Appends row's prime to line at length, with "^exponent" unless the
// exponent is 1, and then suffix.
void append_power(char (&line)[product_line_size], std::size_t& length, const factor_table& table,
                  std::int32_t row, const char* suffix)
{
	const auto index = static_cast<std::size_t>(row);
	const auto prime = static_cast<long>(table.primes[index]);
	const auto exponent = static_cast<long>(table.exponents[index]);
	const int added =
	    exponent == 1
	        ? std::snprintf(line + length, sizeof line - length, "%ld%s", prime, suffix)
	        : std::snprintf(line + length, sizeof line - length, "%ld^%ld%s", prime, exponent, suffix);
	if (added > 0) {
		length = std::min(length + static_cast<std::size_t>(added), sizeof line - 1);
	}
}

} // namespace

void print_report(output_stream& out, std::int32_t elapsed_ms, std::int32_t query_value,
                  const factor_table& table)
{
	write_seconds_line(out, static_cast<long>(elapsed_ms / 1000));
	// The product line goes out whole, with its two empty lines.
	char line[product_line_size];
	const int start = std::snprintf(line, sizeof line, "%ld =", static_cast<long>(query_value));
	std::size_t length = start > 0 ? static_cast<std::size_t>(start) : 0;
	for (std::int32_t row = 1; row < table.count; ++row) {
		append_power(line, length, table, row, "*");
	}
	// With count 0 the last row is the sentinel, and the product reads "1".
	append_power(line, length, table, table.count, "\n\n\n");
	put(out, std::string_view(line, length));
}

} // namespace soinsu
