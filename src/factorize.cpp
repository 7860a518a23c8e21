// Finding the prime factors of a number.
//
// Twos are shifted out; then the table of odd primes is searched for the
// next prime that divides what is left, and each one found is divided out
// to its full power. Once the smallest primes are out, what is left is
// tested for primality where its search would be long, and a prime needs
// no further search; the widest paths run the test beside the search, a
// squaring of the one to a block or two of the other. Otherwise
// the search stops at the square root of what is left: anything above 1
// that remains then is prime, and larger than every prime found. That
// prime is echoed exactly when its square exceeds the query's number,
// which is when a trial division by every odd number up to the square root
// of the query would have left it undivided.
#include "soinsu/factorize.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

#include "base2_pseudoprimes.hpp"
#include "prime_search.hpp"
#include "prime_table.hpp"
#include "probable_prime.hpp"

namespace soinsu {

void clear_factor_table(factor_table& table)
{
	table.count = 0;
	table.primes[0] = 1;
	table.exponents[0] = 1;
}

namespace {

#ifdef SOINSU_SEARCH_AVX2
bool cpu_has_avx2()
{
	__builtin_cpu_init(); // harmless once the C runtime has run it, needed where it has not
	return __builtin_cpu_supports("avx2") != 0;
}
#endif

#ifdef SOINSU_SEARCH_AVX512
bool cpu_has_avx512f()
{
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx512f") != 0;
}
#endif

// The one table of paths: what a path is called, what it needs, and how it
// searches. A path this build lacks has no search function. The figure
// after the CPU's check, rows_before_test, is measured on the benchmark's
// three sets, starting from the rows the path searches in the time of one
// primality test, about 0.06 us: some 200 for the plain loop, some 5000
// for AVX-512. The widest paths race the test against their search,
// where it costs little, yet only on what would take some 4096 rows: a
// large rest more often has a factor the search meets early than it is
// prime, and beside the test the search is slower (2048 rows or 1024
// made the random values 4 to 15 % slower, the primes and the products of
// two primes no faster). The NEON and WebAssembly figures were measured
// when the test was the strong test to the bases 2, 7 and 61, three times
// as slow as this one, on the hardware and browsers that run them. They
// stay until they can be measured so again: here qemu translates NEON,
// and a WebAssembly figure from node's engine on this CPU need not hold
// in the browsers that run the page; a threshold off by a factor of
// three costs time, never an answer.
constexpr search_path paths[] = {
    {"portable", nullptr, primes::search_portable, nullptr, 256, nullptr, nullptr},
#if defined(__x86_64__)
#ifdef SOINSU_SEARCH_SSE2
    {"sse2", "SSE2", primes::search_sse2, nullptr, 512, nullptr, nullptr},
#else
    {"sse2", "SSE2", nullptr, nullptr, 0, nullptr, nullptr},
#endif
#ifdef SOINSU_SEARCH_AVX2
    {"avx2", "AVX2", primes::search_avx2, cpu_has_avx2, 4096, primes::first_block_avx2,
     primes::search_racing_avx2},
#else
    {"avx2", "AVX2", nullptr, nullptr, 0, nullptr, nullptr},
#endif
#ifdef SOINSU_SEARCH_AVX512
    {"avx512", "AVX-512F", primes::search_avx512, cpu_has_avx512f, 4096, primes::first_block_avx512,
     primes::search_racing_avx512},
#else
    {"avx512", "AVX-512F", nullptr, nullptr, 0, nullptr, nullptr},
#endif
#elif defined(__aarch64__)
#ifdef SOINSU_SEARCH_NEON
    {"neon", "NEON", primes::search_neon, nullptr, 512, nullptr, nullptr},
#else
    {"neon", "NEON", nullptr, nullptr, 0, nullptr, nullptr},
#endif
#elif defined(__wasm__)
// Every browser of today runs WebAssembly SIMD; the page checks it.
#ifdef SOINSU_SEARCH_SIMD128
    {"simd128", "WebAssembly SIMD", primes::search_simd128, nullptr, 512, nullptr, nullptr},
#else
    {"simd128", "WebAssembly SIMD", nullptr, nullptr, 0, nullptr, nullptr},
#endif
#endif
};

// A filter before the table of the composites that pass the strong test:
// a bit for each value of a hash, set for the hash of every one of them.
// 2^14 bits (2 KiB, in the first level of the cache) for the 1736 of them
// leave about one bit in ten set, so nine primes in ten find their bit
// clear and need no search of the table.
constexpr int filter_bits = 14;

// Multiplies by 0x9E3779B1, a prime close to 2^32 divided by the golden
// ratio, and keeps the top filter_bits bits of the product modulo 2^32
// (Knuth's multiplicative hashing):
// the top bits depend on every bit of n, so the composites, which share
// their low bits (all odd, many close together), spread over the filter.
constexpr std::uint32_t filter_hash(std::uint32_t n)
{
	return (n * 0x9E3779B1U) >> (32 - filter_bits);
}

constexpr std::array<std::uint64_t, (1U << filter_bits) / 64> make_filter()
{
	std::array<std::uint64_t, (1U << filter_bits) / 64> filter{};
	for (const std::uint32_t n : primes::base2_pseudoprimes) {
		filter[filter_hash(n) / 64] |= std::uint64_t{1} << (filter_hash(n) % 64);
	}
	return filter;
}

constexpr auto pseudoprime_filter = make_filter();

// Returns whether n is one of the odd composites that pass the strong
// test to the base 2.
bool is_base2_pseudoprime(std::uint32_t n)
{
	const std::uint32_t hash = filter_hash(n);
	return ((pseudoprime_filter[hash / 64] >> (hash % 64)) & 1U) != 0 &&
	       std::binary_search(primes::base2_pseudoprimes.begin(), primes::base2_pseudoprimes.end(), n);
}

// Returns whether the odd n, above 1 and below 2^31, is prime: it passes
// the strong probable-prime test to the base 2 and is not one of the
// composites that pass it too.
bool is_prime(std::uint32_t n)
{
	primes::strong_test<primes::keeping::alone> test(n);
	while (test.squaring_left()) {
		test.square_in_bit();
	}
	return test.passes() && !is_base2_pseudoprime(n);
}

// Returns whether the search from `from` on has more rows ahead of it below
// the root of n than the path's threshold; then n is tested.
bool worth_testing(const search_path& path, std::size_t from, std::uint32_t n)
{
	return primes::within_root(std::min(from + path.rows_before_test, primes::odd_prime_count - 1), n);
}

// Opens the row after the last one, count, for prime; the count is kept
// apart from the table while it is filled, so that a row written does not
// make the compiler load it again.
void add_row(factor_table& table, std::int32_t& count, std::uint32_t prime, int exponent)
{
	++count;
	const auto row = static_cast<std::size_t>(count);
	table.primes[row] = static_cast<std::int32_t>(prime);
	table.exponents[row] = exponent;
}

// Divides row's prime, which divides rest, out of rest to its full power,
// and opens the table's row for it.
void divide_out(factor_table& table, std::int32_t& count, std::uint32_t& rest, std::size_t row)
{
	const std::uint32_t inverse = primes::table.inverse[row];
	const std::uint32_t limit = primes::table.limit[row];
	int exponent = 0;
	do {
		rest *= inverse; // the exact quotient
		++exponent;
	} while (rest * inverse <= limit);
	add_row(table, count, primes::table.prime[row], exponent);
}

// Divides the primes of the first block out of rest, which has no factor
// 2, with no primality test before them: most numbers have a factor that
// small. Returns whether what is left is then 1 or prime.
bool divide_first_block(const search_path& path, factor_table& table, std::int32_t& count,
                        std::uint32_t& rest)
{
	if (path.first_block != nullptr) {
		// The rows come at once, in order; one whose square is past what
		// is left can only be what is left.
		for (std::uint64_t dividing = path.first_block(rest); dividing != 0; dividing &= dividing - 1) {
			const auto row = static_cast<std::size_t>(std::countr_zero(dividing));
			if (!primes::within_root(row, rest)) {
				return true;
			}
			divide_out(table, count, rest, row);
		}
		return !primes::within_root(primes::block_rows, rest);
	}
	for (std::size_t from = 0;;) {
		const std::size_t row = path.search(rest, from, primes::block_rows);
		if (row == primes::row_count) {
			return !primes::within_root(primes::block_rows, rest);
		}
		if (!primes::within_root(row, rest)) {
			return true; // the search looked past the root and found rest itself
		}
		divide_out(table, count, rest, row);
		from = row + 1;
	}
}

// Returns the first row from `from` on whose prime divides rest, an odd
// number with no prime factor below `from`'s, or row_count where rest is
// 1 or prime; a rest whose search would be long is tested for primality,
// beside the search where the path can, before it where not.
std::size_t next_row(const search_path& path, std::uint32_t rest, std::size_t from)
{
	if (!worth_testing(path, from, rest)) {
		return path.search(rest, from, primes::row_count);
	}
	if (path.search_racing == nullptr) {
		return is_prime(rest) ? primes::row_count : path.search(rest, from, primes::row_count);
	}
	const std::size_t row = path.search_racing(rest, from);
	return row == primes::row_count && is_base2_pseudoprime(rest) ? path.search(rest, from, primes::row_count)
	                                                              : row;
}

} // namespace

std::span<const search_path> search_paths()
{
	return paths;
}

std::span<const std::uint32_t> base2_pseudoprimes()
{
	return primes::base2_pseudoprimes;
}

bool path_available(const search_path& path)
{
	return path.search != nullptr && (path.cpu_runs == nullptr || path.cpu_runs());
}

const search_path& chosen_path()
{
	// The portable path is always there, so the search finds one.
	static const search_path& chosen = *std::find_if(std::rbegin(paths), std::rend(paths), path_available);
	return chosen;
}

std::int32_t factor_on(const search_path& path, std::int32_t query_value, factor_table& table)
{
	auto rest = static_cast<std::uint32_t>(query_value);

	// The row of 2 is written whether or not it is used, and kept only when
	// it is: the table's rows past its count are free, and half of all
	// numbers are odd, a branch the CPU could not foresee.
	const int twos = std::countr_zero(rest);
	std::int32_t count = table.count;
	table.primes[static_cast<std::size_t>(count) + 1] = 2;
	table.exponents[static_cast<std::size_t>(count) + 1] = twos;
	count += twos > 0 ? 1 : 0;
	rest >>= twos;
	if (!divide_first_block(path, table, count, rest)) {
		for (std::size_t from = primes::block_rows;;) {
			const std::size_t row = next_row(path, rest, from);
			if (row == primes::row_count || !primes::within_root(row, rest)) {
				break; // rest is 1 or prime
			}
			divide_out(table, count, rest, row);
			from = row + 1;
		}
	}

	if (rest > 1) {
		add_row(table, count, rest, 1);
	}
	table.count = count;
	// Echoed when above the square root of the query: when its square is,
	// which 1's never is.
	return std::uint64_t{rest} * rest > static_cast<std::uint32_t>(query_value)
	           ? static_cast<std::int32_t>(rest)
	           : 0;
}

std::int32_t factorize(std::int32_t query_value, factor_table& table)
{
	return factor_on(chosen_path(), query_value, table);
}

} // namespace soinsu
