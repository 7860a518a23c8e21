// Finding the prime factors of a number.
//
// Twos are shifted out; then the table of odd primes is searched for the
// next prime that divides what is left, and each one found is divided out
// to its full power. Once the smallest primes are out, what is left is
// tested for primality, and a prime needs no further search. Otherwise
// the search stops at the square root of what is left: anything above 1
// that remains then is prime, and larger than every prime found. That
// prime is echoed exactly when its square exceeds the query's number,
// which is when a trial division by every odd number up to the square root
// of the query would have left it undivided.
#include "soinsu/factorize.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>

#include "prime_search.hpp"
#include "prime_table.hpp"

namespace soinsu {

void clear_factor_table(factor_table& table)
{
	table.count = 0;
	table.primes[0] = 1;
	table.exponents[0] = 1;
}

std::int32_t divisor_bound(std::int32_t query_value)
{
	// The square root of a double is correctly rounded, and below 2^31 no
	// integer square lies close enough to a non-square for the floor to
	// come out wrong.
	return static_cast<std::int32_t>(std::sqrt(static_cast<double>(query_value)));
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
// searches. A path this build lacks has no search function. The last
// figure is measured: the primality test takes about 0.2 us, in which the
// plain loop searches some 256 rows, SSE2 some 1024, AVX2 and AVX-512 some
// 2048.
constexpr search_path paths[] = {
    {"portable", nullptr, primes::search_portable, nullptr, 256},
#if defined(__x86_64__)
#ifdef SOINSU_SEARCH_SSE2
    {"sse2", "SSE2", primes::search_sse2, nullptr, 1024},
#else
    {"sse2", "SSE2", nullptr, nullptr, 0},
#endif
#ifdef SOINSU_SEARCH_AVX2
    {"avx2", "AVX2", primes::search_avx2, cpu_has_avx2, 2048},
#else
    {"avx2", "AVX2", nullptr, nullptr, 0},
#endif
#ifdef SOINSU_SEARCH_AVX512
    {"avx512", "AVX-512F", primes::search_avx512, cpu_has_avx512f, 2048},
#else
    {"avx512", "AVX-512F", nullptr, nullptr, 0},
#endif
#elif defined(__aarch64__)
#ifdef SOINSU_SEARCH_NEON
    {"neon", "NEON", primes::search_neon, nullptr, 512},
#else
    {"neon", "NEON", nullptr, nullptr, 0},
#endif
#elif defined(__wasm__)
// Every browser of today runs WebAssembly SIMD; the page checks it.
#ifdef SOINSU_SEARCH_SIMD128
    {"simd128", "WebAssembly SIMD", primes::search_simd128, nullptr, 512},
#else
    {"simd128", "WebAssembly SIMD", nullptr, nullptr, 0},
#endif
#endif
};

// Arithmetic modulo an odd n below 2^31 in Montgomery form, with R = 2^32:
// a product takes three multiplications and no division.
struct montgomery {
	std::uint32_t n;
	std::uint32_t minus_inverse; // -1 / n modulo 2^32

	explicit montgomery(std::uint32_t odd) : n(odd), minus_inverse(0U - primes::inverse_of(odd))
	{
	}

	// Returns t / R modulo n, for t below n * R. The sum stays below 2^64
	// because n is below 2^31, and the result below 2n before the last
	// subtraction.
	std::uint32_t reduce(std::uint64_t t) const
	{
		const std::uint32_t m = static_cast<std::uint32_t>(t) * minus_inverse;
		const auto r = static_cast<std::uint32_t>((t + std::uint64_t{m} * n) >> 32);
		return r >= n ? r - n : r;
	}

	std::uint32_t multiply(std::uint32_t a, std::uint32_t b) const
	{
		return reduce(std::uint64_t{a} * b);
	}
};

// Returns whether x, the base to the odd part of n - 1 in Montgomery form,
// passes the rest of the strong probable-prime test: it is 1 or -1, or
// becomes -1 within twos - 1 squarings.
bool passes(const montgomery& m, std::uint32_t x, int twos, std::uint32_t one)
{
	const std::uint32_t minus_one = m.n - one;
	if (x == one) {
		return true;
	}
	for (int squarings = 1; squarings < twos && x != minus_one; ++squarings) {
		x = m.multiply(x, x);
	}
	return x == minus_one;
}

// Returns whether the odd n, above 61 and below 2^31, is prime: the strong
// probable-prime tests to the bases 2, 7 and 61 together decide every n
// below 4759123141. The three powers are computed side by side, each in a
// variable of its own, so that their chains of multiplications overlap in
// the CPU.
bool is_prime(std::uint32_t n)
{
	const montgomery m(n);
	const int twos = std::countr_zero(n - 1);
	const std::uint32_t odd = (n - 1) >> twos;
	// R and R squared modulo n are the only divisions: 2^32 - n is R
	// modulo 2^32, and each base goes into Montgomery form by one product
	// with R squared.
	const std::uint32_t one = (0U - n) % n;
	const auto r_squared = static_cast<std::uint32_t>(std::uint64_t{one} * one % n);

	const std::uint32_t base2 = m.multiply(2, r_squared);
	const std::uint32_t base7 = m.multiply(7, r_squared);
	const std::uint32_t base61 = m.multiply(61, r_squared);
	std::uint32_t power2 = base2;
	std::uint32_t power7 = base7;
	std::uint32_t power61 = base61;
	for (int bit = static_cast<int>(std::bit_width(odd)) - 2; bit >= 0; --bit) {
		power2 = m.multiply(power2, power2);
		power7 = m.multiply(power7, power7);
		power61 = m.multiply(power61, power61);
		if (((odd >> bit) & 1U) != 0) {
			power2 = m.multiply(power2, base2);
			power7 = m.multiply(power7, base7);
			power61 = m.multiply(power61, base61);
		}
	}
	return passes(m, power2, twos, one) && passes(m, power7, twos, one) && passes(m, power61, twos, one);
}

// The first rows are searched before the primality test: most numbers
// have a small factor, which one block of the search finds sooner than the
// test can. 64 rows hold the odd primes up to 313, a whole block on every
// path.
constexpr std::size_t first_rows = 64;

// Returns whether row's prime is at most the square root of n.
bool below_root(std::size_t row, std::uint32_t n)
{
	return primes::table.prime[row] * primes::table.prime[row] <= n;
}

// Returns whether the search from `from` on would have to look at more rows
// than the primality test of n would take the time of; then n is tested.
bool worth_testing(const search_path& path, std::size_t from, std::uint32_t n)
{
	return below_root(std::min(from + path.rows_per_test, primes::odd_prime_count - 1), n);
}

// Opens the table's next row for prime with its exponent.
void add_row(factor_table& table, std::uint32_t prime, int exponent)
{
	++table.count;
	const auto row = static_cast<std::size_t>(table.count);
	table.primes[row] = static_cast<std::int32_t>(prime);
	table.exponents[row] = exponent;
}

} // namespace

std::span<const search_path> search_paths()
{
	return paths;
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

	if (const int twos = std::countr_zero(rest); twos > 0) {
		add_row(table, 2, twos);
		rest >>= twos;
	}
	std::size_t from = 0;
	std::size_t to = first_rows;
	for (;;) {
		const std::size_t row = path.search(rest, from, to);
		if (row == primes::row_count) {
			// No prime below `to` and up to the square root divides rest.
			if (to == primes::row_count || !below_root(to, rest)) {
				break; // rest is 1 or prime
			}
			from = std::max(from, to); // a block may have run past `to` already
			to = primes::row_count;
			if (worth_testing(path, from, rest) && is_prime(rest)) {
				break;
			}
			continue;
		}
		if (!below_root(row, rest)) {
			break; // the search looked past the root and found rest itself
		}
		const std::uint32_t inverse = primes::table.inverse[row];
		const std::uint32_t limit = primes::table.limit[row];
		int exponent = 0;
		do {
			rest *= inverse; // the exact quotient
			++exponent;
		} while (rest * inverse <= limit);
		add_row(table, primes::table.prime[row], exponent);
		from = row + 1;
		if (to == primes::row_count && worth_testing(path, from, rest) && is_prime(rest)) {
			break; // past the first rows, what is left after a division is tested too
		}
	}

	if (rest == 1) {
		return 0;
	}
	add_row(table, rest, 1);
	return rest > static_cast<std::uint32_t>(divisor_bound(query_value)) ? static_cast<std::int32_t>(rest)
	                                                                     : 0;
}

std::int32_t factorize(std::int32_t query_value, factor_table& table)
{
	return factor_on(chosen_path(), query_value, table);
}

} // namespace soinsu
