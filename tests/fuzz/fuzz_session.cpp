// Fuzz target: arbitrary bytes as the program's standard input.
//
// The bytes are read line by line as the console reads them; each line is
// converted, factored and reported, and every result is checked against a
// computation of its own here:
//   - the value equals a plain parse of the same line, clamped to 32 bits;
//   - the rows are strictly increasing primes with exponents of at least 1
//     whose product is the value;
//   - the echo is the largest prime factor, exactly when it is odd and its
//     square is above the value;
//   - the report's seconds are elapsed_ms / 1000 toward zero, and its
//     product line reads back as the value.
// A line converting to 0 ends the session, as it ends the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "soinsu/console.hpp"
#include "soinsu/factorize.hpp"
#include "soinsu/messages.hpp"
#include "soinsu/report.hpp"

namespace {

using namespace soinsu;

// Stops the run with a message; libFuzzer keeps the input that did it.
[[noreturn]] void fail(const char* what, std::string_view line)
{
	std::fprintf(stderr, "check failed: %s (line of %zu bytes)\n", what, line.size());
	std::abort();
}

void check(bool ok, const char* what, std::string_view line)
{
	if (!ok) {
		fail(what, line);
	}
}

// The lines of the input as the line input must yield them: split at line
// feeds, a carriage return before a line feed dropped, a last line without
// a line feed kept, each cut to 254 bytes.
std::vector<std::string> expected_lines(std::string_view input)
{
	std::vector<std::string> lines;
	while (!input.empty()) {
		const std::size_t end = input.find('\n');
		std::string_view line = input.substr(0, end);
		if (end != std::string_view::npos && !line.empty() && line.back() == '\r') {
			line.remove_suffix(1);
		}
		lines.emplace_back(line.substr(0, 254));
		input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
	}
	return lines;
}

// The value of a line by the plainest reading of the rule: white space, a
// sign, digits; compared as text against the 32-bit limits.
std::int64_t expected_value(std::string_view line)
{
	std::size_t at = line.find_first_not_of(" \t\n\v\f\r");
	if (at == std::string_view::npos) {
		return 0;
	}
	bool negative = false;
	if (line[at] == '+' || line[at] == '-') {
		negative = line[at] == '-';
		++at;
	}
	std::size_t end = at;
	while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
		++end;
	}
	std::string digits(line.substr(at, end - at));
	digits.erase(0, digits.find_first_not_of('0'));
	if (digits.size() > 10) {
		return negative ? INT32_MIN : INT32_MAX;
	}
	const std::int64_t magnitude = digits.empty() ? 0 : std::stoll(digits);
	const std::int64_t value = negative ? -magnitude : magnitude;
	return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value;
}

bool is_prime(std::int64_t n)
{
	if (n < 2) {
		return false;
	}
	for (std::int64_t d = 2; d * d <= n; ++d) {
		if (n % d == 0) {
			return false;
		}
	}
	return true;
}

// Empties the scratch file that stands in for standard output; at the
// first call, puts it there.
void clear_output()
{
	static const bool redirected = [] {
		std::FILE* scratch = std::tmpfile();
		return scratch != nullptr && dup2(fileno(scratch), STDOUT_FILENO) >= 0;
	}();
	std::fflush(stdout);
	if (!redirected || ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) {
		std::abort();
	}
}

// Returns what was written to standard output since it was last emptied.
std::string take_output()
{
	std::fflush(stdout);
	const off_t size = lseek(STDOUT_FILENO, 0, SEEK_CUR);
	std::string text(static_cast<std::size_t>(size), '\0');
	if (pread(STDOUT_FILENO, text.data(), text.size(), 0) != size) {
		std::abort();
	}
	clear_output();
	return text;
}

// Reads "Q =p^e*p*..." back into its value and product; false when the
// line is not of that form.
bool read_product(const std::string& line, std::int64_t& value, std::int64_t& product)
{
	const char* p = line.c_str();
	char* end = nullptr;
	value = std::strtoll(p, &end, 10);
	if (end == p || std::string_view(end, 2) != " =") {
		return false;
	}
	p = end + 2;
	product = 1;
	for (;;) {
		const std::int64_t prime = std::strtoll(p, &end, 10);
		if (end == p || prime < 1) {
			return false;
		}
		std::int64_t exponent = 1;
		if (*end == '^') {
			p = end + 1;
			exponent = std::strtoll(p, &end, 10);
			if (end == p || exponent < 2) {
				return false;
			}
		}
		for (std::int64_t i = 0; i < exponent; ++i) {
			product *= prime;
			if (product > INT32_MAX) {
				return false;
			}
		}
		if (*end == '\0') {
			return true;
		}
		if (*end != '*') {
			return false;
		}
		p = end + 1;
	}
}

void check_query(std::string_view line, std::int32_t value, std::int32_t elapsed_ms)
{
	const std::int32_t query_value = value < 1 ? 1 : value;
	factor_table table;
	clear_factor_table(table);
	working_value = query_value;
	factorize(query_value, table);
	const std::string echo = take_output();

	check(table.count >= 0 && table.count <= 9, "at most nine rows", line);
	check(table.primes[0] == 1 && table.exponents[0] == 1, "sentinel row untouched", line);
	std::int64_t product = 1;
	for (std::size_t row = 1; row <= static_cast<std::size_t>(table.count); ++row) {
		const std::int64_t prime = table.primes[row];
		check(is_prime(prime), "each row holds a prime", line);
		check(row == 1 || prime > table.primes[row - 1], "primes strictly increase", line);
		check(table.exponents[row] >= 1, "exponents are at least 1", line);
		for (std::int32_t i = 0; i < table.exponents[row]; ++i) {
			product *= prime;
			check(product <= query_value, "product stays within the value", line);
		}
	}
	check(product == query_value, "product of the rows is the value", line);

	std::string expected_echo;
	if (table.count > 0) {
		const std::int64_t largest = table.primes[static_cast<std::size_t>(table.count)];
		if (largest % 2 == 1 && largest * largest > query_value) {
			expected_echo = std::to_string(largest);
		}
	}
	check(echo == expected_echo, "echo exactly for an odd prime above the square root", line);
	check(working_value == (expected_echo.empty() ? 1 : std::stoll(expected_echo)), "working_value left over",
	      line);

	print_report(elapsed_ms, query_value, table);
	const std::string report = take_output();
	const std::string seconds_suffix = std::string(shift_jis::seconds_format).substr(3);
	const std::string seconds = std::to_string(elapsed_ms / 1000);
	check(report.compare(0, seconds.size(), seconds) == 0, "seconds toward zero", line);
	const std::size_t product_at = seconds.size() + seconds_suffix.size();
	check(report.compare(seconds.size(), seconds_suffix.size(), seconds_suffix) == 0, "seconds line text",
	      line);
	check(report.size() > product_at + 3 && report.compare(report.size() - 3, 3, "\n\n\n") == 0,
	      "report ends in three line ends", line);
	const std::string product_line = report.substr(product_at, report.size() - product_at - 3);
	std::int64_t read_value = 0;
	std::int64_t read_product_value = 0;
	check(read_product(product_line, read_value, read_product_value), "product line is well formed", line);
	check(read_value == query_value && read_product_value == query_value, "product line reads back", line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	clear_output();
	const std::string input(reinterpret_cast<const char*>(data), size);
	const std::vector<std::string> lines = expected_lines(input);

	std::FILE* stream = std::tmpfile();
	if (stream == nullptr) {
		std::abort();
	}
	std::fwrite(input.data(), 1, input.size(), stream);
	std::rewind(stream);

	// A bound on the queries of one input keeps the runs quick.
	constexpr std::size_t most_queries = 16;
	char line_buffer[line_buffer_size];
	std::size_t read = 0;
	for (; read < lines.size() && read < most_queries; ++read) {
		const std::string& line = lines[read];
		check(read_line(stream, line_buffer), "a line where the input has one", line);
		check(std::string_view(line_buffer, line.size()) == line && line_buffer[line.size()] == '\0',
		      "the line as stored", line);
		const std::int32_t value = decimal_value(line_buffer);
		check(value == expected_value(line), "the value of the line", line);
		if (value == 0) {
			break;
		}
		check_query(line, value, static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 2654435761U));
	}
	if (read == lines.size()) {
		check(!read_line(stream, line_buffer), "no line past the end of the input", input);
	}
	std::fclose(stream);
	return 0;
}
