// Fuzz target: arbitrary bytes as the program's standard input.
//
// The real query loop runs on the bytes, from a scratch file into another,
// with a factoring step that factors each query along every search path
// this CPU runs and checks them against the portable path and against a
// computation of its own:
//   - the rows are strictly increasing primes with exponents of at least 1
//     whose product is the value;
//   - the echo is the largest prime factor, exactly when it is odd and its
//     square is above the value.
// Then the whole output is read back, query by query: each value equals a
// plain parse of its line, clamped to 32 bits; the echo line, the seconds
// line and the product line, which reads back as the value, are in their
// places; a line converting to 0 ends the session after its progress line.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "soinsu/console.hpp"
#include "soinsu/factorize.hpp"
#include "soinsu/messages.hpp"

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

// Checks one query's factorization, as the factoring step found it.
void check_factors(std::int32_t query_value, const factor_table& table, std::int32_t echo)
{
	const std::string value = std::to_string(query_value);
	check(table.count >= 0 && table.count <= 9, "at most nine rows", value);
	check(table.primes[0] == 1 && table.exponents[0] == 1, "sentinel row untouched", value);
	std::int64_t product = 1;
	for (std::size_t row = 1; row <= static_cast<std::size_t>(table.count); ++row) {
		const std::int64_t prime = table.primes[row];
		check(is_prime(prime), "each row holds a prime", value);
		check(row == 1 || prime > table.primes[row - 1], "primes strictly increase", value);
		check(table.exponents[row] >= 1, "exponents are at least 1", value);
		for (std::int32_t i = 0; i < table.exponents[row]; ++i) {
			product *= prime;
			check(product <= query_value, "product stays within the value", value);
		}
	}
	check(product == query_value, "product of the rows is the value", value);
	std::int64_t expected_echo = 0;
	if (table.count > 0) {
		const std::int64_t largest = table.primes[static_cast<std::size_t>(table.count)];
		if (largest % 2 == 1 && largest * largest > query_value) {
			expected_echo = largest;
		}
	}
	check(echo == expected_echo, "echo exactly for an odd prime above the square root", value);
}

// The factoring step the loop runs: every available path must give what
// the portable one gives.
std::int32_t checked_step(std::int32_t query_value, factor_table& table)
{
	const std::int32_t echo = factor_on(search_paths()[0], query_value, table);
	check_factors(query_value, table, echo);
	for (const search_path& path : search_paths()) {
		if (!path_available(path)) {
			continue;
		}
		factor_table other;
		clear_factor_table(other);
		const bool same =
		    factor_on(path, query_value, other) == echo && other.count == table.count &&
		    std::equal(table.primes.begin(), table.primes.begin() + table.count + 1, other.primes.begin()) &&
		    std::equal(table.exponents.begin(), table.exponents.begin() + table.count + 1,
		               other.exponents.begin());
		check(same, path.name, std::to_string(query_value));
	}
	return echo;
}

// Reads the output back from at, one expected piece after another.
struct reader {
	const std::string& text;
	std::size_t at = 0;

	// Takes text up to and including the next line feed.
	std::string take_line(std::string_view line)
	{
		const std::size_t end = text.find('\n', at);
		check(end != std::string::npos, "output line ends", line);
		std::string got = text.substr(at, end + 1 - at);
		at = end + 1;
		return got;
	}

	void expect(std::string_view piece, const char* what, std::string_view line)
	{
		check(text.compare(at, piece.size(), piece) == 0, what, line);
		at += piece.size();
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	// A bound on the queries of one input keeps the runs quick: the input
	// is cut after its 16th line.
	constexpr std::size_t most_queries = 16;
	std::string input(reinterpret_cast<const char*>(data), size);
	std::size_t cut = 0;
	for (std::size_t line = 0; line < most_queries && cut != std::string::npos; ++line) {
		cut = input.find('\n', cut);
		cut = cut == std::string::npos ? cut : cut + 1;
	}
	if (cut != std::string::npos) {
		input.resize(cut);
	}
	const std::vector<std::string> lines = expected_lines(input);

	std::FILE* in_file = std::tmpfile();
	std::FILE* out_file = std::tmpfile();
	if (in_file == nullptr || out_file == nullptr) {
		std::abort();
	}
	std::fwrite(input.data(), 1, input.size(), in_file);
	std::fflush(in_file);
	std::rewind(in_file);
	output_stream out(fileno(out_file));
	input_stream in(fileno(in_file), &out);
	check(run_console(in, out, checked_step) == 0, "status 0", input);

	std::string output;
	std::rewind(out_file);
	char chunk[4096];
	for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, out_file)) > 0;) {
		output.append(chunk, got);
	}
	std::fclose(in_file);
	std::fclose(out_file);

	const std::string prompt = std::string(shift_jis::title_line) + shift_jis::instruction_line;
	const std::string seconds_suffix = std::string(shift_jis::seconds_suffix);
	reader r{output};
	r.expect(prompt, "the first prompt", input);
	for (const std::string& line : lines) {
		r.expect(shift_jis::progress_line, "the progress line", line);
		const std::int64_t value = expected_value(line);
		if (value == 0) {
			break;
		}
		const std::int64_t query_value = value < 1 ? 1 : value;
		const std::string echo = r.take_line(line);
		check(echo == "\n" || std::stoll(echo) > 1, "the echo line", line);
		const std::string seconds = r.take_line(line);
		check(seconds.size() > seconds_suffix.size() &&
		          seconds.compare(seconds.size() - seconds_suffix.size(), seconds_suffix.size(),
		                          seconds_suffix) == 0,
		      "the seconds line", line);
		std::string product_line = r.take_line(line);
		product_line.pop_back();
		std::int64_t read_value = 0;
		std::int64_t read_product_value = 0;
		check(read_product(product_line, read_value, read_product_value), "product line is well formed",
		      line);
		check(read_value == query_value && read_product_value == query_value, "product line reads back",
		      line);
		r.expect("\n\n", "two empty lines", line);
		r.expect(prompt, "the next prompt", line);
	}
	check(r.at == output.size(), "nothing after the end", input);
	return 0;
}
