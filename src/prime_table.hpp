// The odd primes below the square root of 2^31, with what it takes to test
// divisibility by each without dividing, built at compile time.
//
// For an odd p and its inverse inv modulo 2^32, n * inv (mod 2^32) runs
// through 0, 1, ..., floor((2^32 - 1) / p) exactly for the multiples of p,
// giving the quotient n / p; every other n lands above that limit. One
// multiplication and one comparison test a divisor, and lanes of a vector
// test many at once.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace soinsu::primes {

// 3, 5, 7, ..., 46337: every odd prime whose square is below 2^31.
inline constexpr std::size_t odd_prime_count = 4791;

// The arrays run on past the last prime, so that a search may read a
// whole block (block_rows, below) from any row up to the last prime's; the
// rows past the last prime divide nothing.
inline constexpr std::size_t row_count = 4864; // 76 blocks of 64

// The prime of the rows past the last: its square, 4294836225, still fits
// in 32 bits and is above every number factored, so a search that goes on
// while p * p <= n stops there.
inline constexpr std::uint32_t past_last = 65535;

// The widest searches read the rows in groups of 16, each group starting
// at a multiple of 16.
inline constexpr std::size_t group_rows = 16;
inline constexpr std::size_t group_count = row_count / group_rows;

// A block: the 64 rows from a group's start, the most any search reads at
// once (four AVX-512 vectors of 16). The first block, the odd primes up
// to 313, is searched before any primality test: most numbers have a
// small factor, which it finds sooner than the test could.
//
// From the sixth group on (index 5: the fifth, index 4, is too spread
// out), the primes of the 64 rows from a group's start
// are close enough for one limit to serve them all: with p the smallest
// and q the largest, every quotient of a number below 2^31 by p, up to
// floor((2^31 - 1) / p), is at most floor((2^32 - 1) / q), which no product
// of a non-multiple reaches. So a search tests those 64 rows with one
// comparison, and the rows it reads fit in the first level of the cache.
inline constexpr std::size_t block_rows = 64;
inline constexpr std::size_t first_shared_group = 5;

struct prime_table {
	alignas(64) std::array<std::uint32_t, row_count> prime;
	alignas(64) std::array<std::uint32_t, row_count> inverse; // prime * inverse = 1 (mod 2^32)
	alignas(64) std::array<std::uint32_t, row_count> limit;   // floor((2^32 - 1) / prime)
	// For each group: the square of its first prime, and the one limit of
	// the 64 rows from its start, floor((2^32 - 1) / their largest prime).
	alignas(64) std::array<std::uint32_t, group_count> group_square;
	alignas(64) std::array<std::uint32_t, group_count> block_limit;
};

// Returns the inverse of odd p modulo 2^32, by Newton's iteration: each
// step doubles the number of correct low bits, and p is its own inverse
// modulo 8.
constexpr std::uint32_t inverse_of(std::uint32_t p)
{
	std::uint32_t inverse = p; // 3 bits
	for (int step = 0; step < 4; ++step) {
		inverse *= 2 - p * inverse; // 6, 12, 24, 48 bits
	}
	return inverse;
}

constexpr prime_table make_table()
{
	constexpr std::uint32_t last = 46337;
	// composite[k] for the odd number 2k + 1.
	std::array<bool, last / 2 + 1> composite{};
	for (std::uint32_t p = 3; p * p <= last; p += 2) {
		if (!composite[p / 2]) {
			for (std::uint32_t multiple = p * p; multiple <= last; multiple += 2 * p) {
				composite[multiple / 2] = true;
			}
		}
	}
	prime_table built{};
	std::size_t row = 0;
	for (std::uint32_t n = 3; n <= last; n += 2) {
		if (!composite[n / 2]) {
			built.prime[row] = n;
			built.inverse[row] = inverse_of(n);
			built.limit[row] = UINT32_MAX / n;
			++row;
		}
	}
	const std::size_t primes_found = row;
	for (; row < row_count; ++row) {
		// n * (2^32 - 1) is 2^32 - n modulo 2^32, above every limit of a
		// row or a block for every n from 1 to 2^31.
		built.prime[row] = past_last;
		built.inverse[row] = UINT32_MAX;
		built.limit[row] = 0;
	}
	for (std::size_t group = 0; group < group_count; ++group) {
		const std::size_t first = group * group_rows;
		built.group_square[group] = built.prime[first] * built.prime[first];
		const std::size_t block_largest = std::min(first + block_rows, primes_found) - 1;
		built.block_limit[group] = first <= block_largest ? UINT32_MAX / built.prime[block_largest] : 0;
	}
	return built;
}

inline constexpr prime_table table = make_table();

static_assert(table.prime[odd_prime_count - 1] == 46337 && table.prime[odd_prime_count] == past_last,
              "the table must hold every odd prime up to 46337, and nothing past it");

// Returns whether the one limit of each block from first_shared_group on
// holds every quotient by each of its primes; its smallest prime, the
// first, has the largest quotients.
constexpr bool block_limits_hold()
{
	for (std::size_t group = first_shared_group; group * group_rows < odd_prime_count; ++group) {
		if ((UINT32_MAX >> 1) / table.prime[group * group_rows] > table.block_limit[group]) {
			return false;
		}
	}
	return true;
}
static_assert(block_limits_hold(), "a block's limit must hold the quotients by each of its primes");

static_assert(odd_prime_count - 1 + block_rows <= row_count,
              "a block read from the last prime's row must stay within the table");

// Returns whether row's prime is at most the square root of n.
inline bool within_root(std::size_t row, std::uint32_t n)
{
	return table.prime[row] * table.prime[row] <= n;
}

// Returns floor(sqrt(n)) for n below 2^31.
inline std::uint32_t floor_root(std::uint32_t n)
{
	// The square root of a double is correctly rounded, and below 2^31 no
	// integer square lies close enough to a non-square for the floor to
	// come out wrong.
	return static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)));
}

} // namespace soinsu::primes
