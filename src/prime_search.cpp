// Searching the prime table for the next divisor of a number.
//
// Each loop tests a step of consecutive rows at a time (4 for the plain
// loop, 16 for the 128-bit vectors, 32 or a whole block of block_rows
// for AVX2 and AVX-512), from the starting row on, for as long as the
// first prime of the step is at most the square root of the number and
// below the row to stop at; only a step with a hit is looked at row by
// row. The table is padded for the last block.
//
// The AVX2 and AVX-512 searches also run beside the primality test, a
// squaring to a block or two, in one loop: the test's multiplications
// wait on one another and leave the vector units idle, so the CPU
// overlaps the two, and the loop ends with whichever answers first.
#include "prime_search.hpp"

#include <bit>
#include <cmath>

#include "prime_table.hpp"
#include "prime_test.hpp"

#if defined(SOINSU_SEARCH_SSE2)
#include <immintrin.h>
#elif defined(SOINSU_SEARCH_NEON)
#include <arm_neon.h>
#endif
#ifdef SOINSU_SEARCH_SIMD128
#include <wasm_simd128.h>
#endif

namespace soinsu::primes {

namespace {

// Returns whether the step starting at row may hold a divisor of n that
// the search must find.
inline bool within_root(std::uint32_t n, std::size_t row)
{
	return table.prime[row] * table.prime[row] <= n;
}

#ifdef SOINSU_SEARCH_AVX2
// The same for the group that starts at row, a multiple of group_rows.
inline bool within_group_root(std::uint32_t n, std::size_t row)
{
	return table.group_square[row / group_rows] <= n;
}
#endif

// Returns whether row's prime divides n.
inline bool divides(std::uint32_t n, std::size_t row)
{
	return n * table.inverse[row] <= table.limit[row];
}

// Returns the first row from `row` on whose prime divides n, in a step
// known to hold one.
inline std::size_t first_dividing(std::uint32_t n, std::size_t row)
{
	while (!divides(n, row)) {
		++row;
	}
	return row;
}

} // namespace

std::size_t search_portable(std::uint32_t n, std::size_t from, std::size_t to)
{
	// One comparison with the root, not a square, per step; the square
	// root of a double is exact enough below 2^32 for its floor to be
	// right. The four tests of a step do not depend on one another, so
	// the CPU runs them side by side, and the bitwise or keeps them free
	// of branches.
	const auto root = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)));
	for (std::size_t row = from; row < to && table.prime[row] <= root; row += 4) {
		if ((static_cast<unsigned>(divides(n, row)) | static_cast<unsigned>(divides(n, row + 1)) |
		     static_cast<unsigned>(divides(n, row + 2)) | static_cast<unsigned>(divides(n, row + 3))) != 0) {
			return first_dividing(n, row);
		}
	}
	return row_count;
}

#ifdef SOINSU_SEARCH_SSE2

namespace {

// Returns the 4 low halves of n * inverse, lane by lane, where every lane
// of n holds the same number (a broadcast): SSE2 multiplies only the even
// lanes into 64 bits, so the odd lanes of inverse go through a shift, and
// the even lanes of n stand for the odd ones.
inline __m128i multiply_low(__m128i n, __m128i inverse)
{
	const __m128i even = _mm_mul_epu32(n, inverse);
	const __m128i odd = _mm_mul_epu32(n, _mm_srli_epi64(inverse, 32));
	return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
	                          _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Returns every bit set in the lanes whose prime does not divide n.
inline __m128i above_sse2(__m128i n, std::size_t row)
{
	// SSE2 compares signed lanes only: flipping the top bit of both sides
	// turns the unsigned comparison into a signed one.
	const __m128i flip = _mm_set1_epi32(INT32_MIN);
	const auto* inverse = reinterpret_cast<const __m128i*>(table.inverse.data() + row);
	const auto* limit = reinterpret_cast<const __m128i*>(table.limit.data() + row);
	const __m128i product = _mm_xor_si128(multiply_low(n, _mm_loadu_si128(inverse)), flip);
	return _mm_cmpgt_epi32(product, _mm_xor_si128(_mm_loadu_si128(limit), flip));
}

} // namespace

std::size_t search_sse2(std::uint32_t n, std::size_t from, std::size_t to)
{
	const __m128i lanes = _mm_set1_epi32(static_cast<int>(n));
	for (std::size_t row = from; row < to && within_root(n, row); row += 16) {
		const __m128i none =
		    _mm_and_si128(_mm_and_si128(above_sse2(lanes, row), above_sse2(lanes, row + 4)),
		                  _mm_and_si128(above_sse2(lanes, row + 8), above_sse2(lanes, row + 12)));
		if (_mm_movemask_epi8(none) != 0xFFFF) {
			return first_dividing(n, row);
		}
	}
	return row_count;
}

#endif

#ifdef SOINSU_SEARCH_AVX2

namespace {

// The blocks a search beside the primality test takes a squaring: about
// as many as the CPU runs in the squaring's chain of multiplications, so
// that neither waits for the other. One more (2 for AVX2, 3 for AVX-512)
// made the products of two primes 17 % faster and the primes 6 to 7 %
// slower, 0.046 to 0.048 of GNU factor's time: a prime's time is the
// test's alone, and the extra blocks delay it.
constexpr int avx2_blocks_per_squaring = 1;

// Returns a vector with every bit set in the lanes whose prime divides n,
// each lane against its own limit.
__attribute__((target("avx2"))) inline __m256i divides_avx2(__m256i n, std::size_t row)
{
	const auto* inverse = reinterpret_cast<const __m256i*>(table.inverse.data() + row);
	const auto* limit = reinterpret_cast<const __m256i*>(table.limit.data() + row);
	const __m256i product = _mm256_mullo_epi32(n, _mm256_load_si256(inverse));
	// product <= limit exactly where the smaller of the two is the product.
	return _mm256_cmpeq_epi32(_mm256_min_epu32(product, _mm256_load_si256(limit)), product);
}

// Returns one bit per lane whose prime divides n.
__attribute__((target("avx2"))) inline std::uint64_t lanes_of(__m256i hits)
{
	return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(hits)));
}

// Returns the bits of the 32 rows from row on whose primes divide n.
__attribute__((target("avx2"))) inline std::uint64_t dividing_in_32_avx2(__m256i n, std::size_t row)
{
	return lanes_of(divides_avx2(n, row)) | lanes_of(divides_avx2(n, row + 8)) << 8 |
	       lanes_of(divides_avx2(n, row + 16)) << 16 | lanes_of(divides_avx2(n, row + 24)) << 24;
}

// Returns the bits of the 64 rows from row on whose primes divide n.
__attribute__((target("avx2"))) inline std::uint64_t dividing_in_block_avx2(__m256i n, std::size_t row)
{
	return dividing_in_32_avx2(n, row) | dividing_in_32_avx2(n, row + 32) << 32;
}

// Returns whether a prime of the 64 rows from row, which share a limit,
// may divide n: the least of their products against that limit. A
// product at most the limit is a divisor's, and every divisor's is.
__attribute__((target("avx2"))) inline bool block_may_divide_avx2(__m256i n, std::size_t row)
{
	const auto* inverse = reinterpret_cast<const __m256i*>(table.inverse.data() + row);
	__m256i least = _mm256_mullo_epi32(n, _mm256_load_si256(inverse));
	for (int vector = 1; vector < 8; ++vector) {
		least = _mm256_min_epu32(least, _mm256_mullo_epi32(n, _mm256_load_si256(inverse + vector)));
	}
	const __m256i limit = _mm256_set1_epi32(static_cast<int>(table.block_limit[row / group_rows]));
	const __m256i hits = _mm256_cmpeq_epi32(_mm256_min_epu32(least, limit), least);
	return _mm256_testz_si256(hits, hits) == 0;
}

} // namespace

__attribute__((target("avx2"))) std::uint64_t first_block_avx2(std::uint32_t n)
{
	return dividing_in_block_avx2(_mm256_set1_epi32(static_cast<int>(n)), 0);
}

__attribute__((target("avx2"))) std::size_t search_avx2(std::uint32_t n, std::size_t from, std::size_t to)
{
	const __m256i lanes = _mm256_set1_epi32(static_cast<int>(n));
	std::size_t row = from / group_rows * group_rows;
	// Until the blocks share a limit, each row has its own.
	for (; row < first_shared_block * group_rows && row < to && within_group_root(n, row); row += 32) {
		if (const std::uint64_t mask = dividing_in_32_avx2(lanes, row); mask != 0) {
			return row + static_cast<std::size_t>(std::countr_zero(mask));
		}
	}
	for (; row < to && within_group_root(n, row); row += block_rows) {
		if (block_may_divide_avx2(lanes, row)) {
			return row + static_cast<std::size_t>(std::countr_zero(dividing_in_block_avx2(lanes, row)));
		}
	}
	return row_count;
}

__attribute__((target("avx2"))) std::size_t search_testing_avx2(std::uint32_t n, std::size_t from)
{
	strong_test<keeping::beside_search> test(n);
	const __m256i lanes = _mm256_set1_epi32(static_cast<int>(n));
	std::size_t row = from / group_rows * group_rows;
	for (; row < first_shared_block * group_rows && within_group_root(n, row); row += 32) {
		if (const std::uint64_t mask = dividing_in_32_avx2(lanes, row); mask != 0) {
			return row + static_cast<std::size_t>(std::countr_zero(mask));
		}
	}
	while (test.squaring_left()) {
		test.square_in_bit();
		for (int block = 0; block < avx2_blocks_per_squaring; ++block, row += block_rows) {
			if (!within_group_root(n, row)) {
				return row_count;
			}
			if (block_may_divide_avx2(lanes, row)) {
				return row + static_cast<std::size_t>(std::countr_zero(dividing_in_block_avx2(lanes, row)));
			}
		}
	}
	return test.passes() ? row_count : search_avx2(n, row, row_count);
}

#endif

#ifdef SOINSU_SEARCH_AVX512

namespace {

// A block of AVX-512 takes half the time of one of AVX2 (see
// avx2_blocks_per_squaring).
constexpr int avx512_blocks_per_squaring = 2;

__attribute__((target("avx512f"))) inline __mmask16 divides_avx512(__m512i n, std::size_t row)
{
	const __m512i product = _mm512_mullo_epi32(n, _mm512_load_si512(table.inverse.data() + row));
	return _mm512_cmple_epu32_mask(product, _mm512_load_si512(table.limit.data() + row));
}

// Returns the lesser of each pair of lanes. GCC 12's own _mm512_min_epu32
// starts from an undefined vector, which -Wmaybe-uninitialized reports
// (GCC bug 105593); every lane is kept here, from a zero one.
__attribute__((target("avx512f"))) inline __m512i lesser(__m512i a, __m512i b)
{
	return _mm512_maskz_min_epu32(0xFFFF, a, b);
}

// Returns the bits of the 64 rows from row on whose primes divide n.
__attribute__((target("avx512f"))) inline std::uint64_t dividing_in_block_avx512(__m512i n, std::size_t row)
{
	return std::uint64_t{divides_avx512(n, row)} | std::uint64_t{divides_avx512(n, row + 16)} << 16 |
	       std::uint64_t{divides_avx512(n, row + 32)} << 32 |
	       std::uint64_t{divides_avx512(n, row + 48)} << 48;
}

// Returns whether a prime of the 64 rows from row, which share a limit,
// may divide n, as block_may_divide_avx2 does.
__attribute__((target("avx512f"))) inline bool block_may_divide_avx512(__m512i n, std::size_t row)
{
	const std::uint32_t* inverse = table.inverse.data() + row;
	const __m512i least = lesser(lesser(_mm512_mullo_epi32(n, _mm512_load_si512(inverse)),
	                                    _mm512_mullo_epi32(n, _mm512_load_si512(inverse + 16))),
	                             lesser(_mm512_mullo_epi32(n, _mm512_load_si512(inverse + 32)),
	                                    _mm512_mullo_epi32(n, _mm512_load_si512(inverse + 48))));
	const __m512i limit = _mm512_set1_epi32(static_cast<int>(table.block_limit[row / group_rows]));
	return _mm512_cmple_epu32_mask(least, limit) != 0;
}

} // namespace

__attribute__((target("avx512f"))) std::uint64_t first_block_avx512(std::uint32_t n)
{
	return dividing_in_block_avx512(_mm512_set1_epi32(static_cast<int>(n)), 0);
}

__attribute__((target("avx512f"))) std::size_t search_avx512(std::uint32_t n, std::size_t from,
                                                             std::size_t to)
{
	const __m512i lanes = _mm512_set1_epi32(static_cast<int>(n));
	std::size_t row = from / group_rows * group_rows;
	// Until the blocks share a limit, each row has its own.
	for (; row < first_shared_block * group_rows && row < to && within_group_root(n, row);
	     row += block_rows) {
		if (const std::uint64_t mask = dividing_in_block_avx512(lanes, row); mask != 0) {
			return row + static_cast<std::size_t>(std::countr_zero(mask));
		}
	}
	for (; row < to && within_group_root(n, row); row += block_rows) {
		if (block_may_divide_avx512(lanes, row)) {
			return row + static_cast<std::size_t>(std::countr_zero(dividing_in_block_avx512(lanes, row)));
		}
	}
	return row_count;
}

__attribute__((target("avx512f"))) std::size_t search_testing_avx512(std::uint32_t n, std::size_t from)
{
	strong_test<keeping::beside_search> test(n);
	const __m512i lanes = _mm512_set1_epi32(static_cast<int>(n));
	std::size_t row = from / group_rows * group_rows;
	for (; row < first_shared_block * group_rows && within_group_root(n, row); row += block_rows) {
		if (const std::uint64_t mask = dividing_in_block_avx512(lanes, row); mask != 0) {
			return row + static_cast<std::size_t>(std::countr_zero(mask));
		}
	}
	while (test.squaring_left()) {
		test.square_in_bit();
		for (int block = 0; block < avx512_blocks_per_squaring; ++block, row += block_rows) {
			if (!within_group_root(n, row)) {
				return row_count;
			}
			if (block_may_divide_avx512(lanes, row)) {
				return row + static_cast<std::size_t>(std::countr_zero(dividing_in_block_avx512(lanes, row)));
			}
		}
	}
	return test.passes() ? row_count : search_avx512(n, row, row_count);
}

#endif

#ifdef SOINSU_SEARCH_NEON

namespace {

// Returns every bit set in the lanes whose prime divides n; vmulq_u32
// keeps the low 32 bits of each product, and vcleq_u32 compares unsigned.
inline uint32x4_t divides_neon(uint32x4_t n, std::size_t row)
{
	const uint32x4_t product = vmulq_u32(n, vld1q_u32(table.inverse.data() + row));
	return vcleq_u32(product, vld1q_u32(table.limit.data() + row));
}

} // namespace

std::size_t search_neon(std::uint32_t n, std::size_t from, std::size_t to)
{
	const uint32x4_t lanes = vdupq_n_u32(n);
	for (std::size_t row = from; row < to && within_root(n, row); row += 16) {
		const uint32x4_t any =
		    vorrq_u32(vorrq_u32(divides_neon(lanes, row), divides_neon(lanes, row + 4)),
		              vorrq_u32(divides_neon(lanes, row + 8), divides_neon(lanes, row + 12)));
		if (vmaxvq_u32(any) != 0) {
			return first_dividing(n, row);
		}
	}
	return row_count;
}

#endif

#ifdef SOINSU_SEARCH_SIMD128

namespace {

// Returns every bit set in the lanes whose prime divides n; i32x4_mul
// keeps the low 32 bits of each product, and u32x4_le compares unsigned.
inline v128_t divides_simd128(v128_t n, std::size_t row)
{
	const v128_t product = wasm_i32x4_mul(n, wasm_v128_load(table.inverse.data() + row));
	return wasm_u32x4_le(product, wasm_v128_load(table.limit.data() + row));
}

} // namespace

std::size_t search_simd128(std::uint32_t n, std::size_t from, std::size_t to)
{
	const v128_t lanes = wasm_u32x4_splat(n);
	for (std::size_t row = from; row < to && within_root(n, row); row += 16) {
		const v128_t any =
		    wasm_v128_or(wasm_v128_or(divides_simd128(lanes, row), divides_simd128(lanes, row + 4)),
		                 wasm_v128_or(divides_simd128(lanes, row + 8), divides_simd128(lanes, row + 12)));
		if (wasm_v128_any_true(any)) {
			return first_dividing(n, row);
		}
	}
	return row_count;
}

#endif

} // namespace soinsu::primes
