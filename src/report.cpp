// The report of one query: the elapsed-seconds line, then the number as a
// product of prime powers ("360 =2^3*3^2*5"), then two empty lines.
#include "soinsu/report.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "soinsu/message_output.hpp"

namespace soinsu {

namespace {

static_assert(product_line_size + 3 <= stream_buffer_size, "a product line goes out in one piece");

// A product line under construction; every append stays within it.
struct product_line {
	std::span<char, product_line_size> text;
	char* end = text.data();
};

// Appends the decimal digits of value, with a "-" when it is negative.
void append_number(product_line& line, std::int32_t value)
{
	// Eleven characters hold every 32-bit value, and the size above leaves
	// them room wherever a number is appended.
	line.end = std::to_chars(line.end, line.text.data() + line.text.size(), value).ptr;
}

void append_text(product_line& line, std::string_view text)
{
	for (const char c : text) {
		if (line.end < line.text.data() + line.text.size()) {
			*line.end++ = c;
		}
	}
}

// Appends row's prime, with "^exponent" unless the exponent is 1, and
// then suffix.
void append_power(product_line& line, const factor_table& table, std::int32_t row, std::string_view suffix)
{
	const auto index = static_cast<std::size_t>(row);
	append_number(line, table.primes[index]);
	if (table.exponents[index] != 1) {
		append_text(line, "^");
		append_number(line, table.exponents[index]);
	}
	append_text(line, suffix);
}

} // namespace

std::size_t format_product(std::int32_t query_value, const factor_table& table,
                           std::span<char, product_line_size> text)
{
	product_line line{text};
	append_number(line, query_value);
	append_text(line, " =");
	for (std::int32_t row = 1; row < table.count; ++row) {
		append_power(line, table, row, "*");
	}
	// With count 0 the last row is the sentinel, and the product reads "1".
	append_power(line, table, table.count, "");
	return static_cast<std::size_t>(line.end - text.data());
}

void print_report(output_stream& out, std::int32_t elapsed_ms, std::int32_t query_value,
                  const factor_table& table)
{
	write_seconds_line(out, static_cast<long>(elapsed_ms / 1000));
	// The product line goes out whole, with its two empty lines.
	char line[product_line_size + 3];
	const std::size_t length = format_product(query_value, table, std::span(line).first<product_line_size>());
	std::copy_n("\n\n\n", 3, line + length);
	put(out, std::string_view(line, length + 3));
}

} // namespace soinsu
