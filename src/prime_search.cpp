// Searching the prime table for the next divisor of a number.
//
// Each loop tests a step of consecutive rows at a time (4 for the plain
// loop, 16 for the 128-bit vectors, 32 or a whole block of block_rows
// for AVX2 and AVX-512), from the starting row on, for as long as the
// first prime of the step is at most the square root of the number and
// below the row to stop at; only a step with a hit is looked at row by
// row. The table is padded for the last block.
//
// The AVX2 and AVX-512 searches also race the primality test, a squaring
// to a block or two, in one loop: the test's multiplications wait on one
// another and leave the vector units idle, so the CPU overlaps the two,
// and the loop ends with whichever answers first.
//
// Each shape of loop is written once, as a template over a kernel: a small
// type per instruction set that tests rows of the table for the number,
// with the number in every lane of a vector. The 128-bit sets share one loop, AVX2 and AVX-512
// another; each kernel is compiled for its own instruction set, and the
// loop around it is inlined into a function compiled for that set too.
// NEON and WebAssembly SIMD share their kernel as well.
#include "prime_search.hpp"

#include <bit>
#include <cstring>

#include "prime_table.hpp"
#include "probable_prime.hpp"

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

#ifdef SOINSU_SEARCH_AVX2
// Returns whether the group that starts at row, a multiple of group_rows,
// may hold a divisor of n that the search must find.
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

// The search of the 128-bit sets: 16 rows a step, while the step's first
// prime is within the root; kernel.may_divide(row) tells whether a prime
// of the 16 rows from row divides the number.
template <class kernel_type>
[[gnu::always_inline]] inline std::size_t search_by_16(const kernel_type& kernel, std::uint32_t n,
                                                       std::size_t from, std::size_t to)
{
	for (std::size_t row = from; row < to && within_root(row, n); row += 16) {
		if (kernel.may_divide(row)) {
			return first_dividing(n, row);
		}
	}
	return row_count;
}

} // namespace

std::size_t search_portable(std::uint32_t n, std::size_t from, std::size_t to)
{
	// One comparison with the root, not a square, per step. The four
	// tests of a step do not depend on one another, so the CPU runs them
	// side by side, and the bitwise or keeps them free of branches.
	const std::uint32_t root = floor_root(n);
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

struct sse2_kernel {
	__m128i lanes;

	explicit sse2_kernel(std::uint32_t n) : lanes(_mm_set1_epi32(static_cast<int>(n)))
	{
	}

	// Returns every bit set in the 4 lanes from row whose prime does not
	// divide n.
	__m128i above(std::size_t row) const
	{
		// SSE2 compares signed lanes only: flipping the top bit of both
		// sides turns the unsigned comparison into a signed one.
		const __m128i flip = _mm_set1_epi32(INT32_MIN);
		const auto* inverse = reinterpret_cast<const __m128i*>(table.inverse.data() + row);
		const auto* limit = reinterpret_cast<const __m128i*>(table.limit.data() + row);
		const __m128i product = _mm_xor_si128(multiply_low(lanes, _mm_loadu_si128(inverse)), flip);
		return _mm_cmpgt_epi32(product, _mm_xor_si128(_mm_loadu_si128(limit), flip));
	}

	bool may_divide(std::size_t row) const
	{
		const __m128i none = _mm_and_si128(_mm_and_si128(above(row), above(row + 4)),
		                                   _mm_and_si128(above(row + 8), above(row + 12)));
		return _mm_movemask_epi8(none) != 0xFFFF;
	}
};

} // namespace

std::size_t search_sse2(std::uint32_t n, std::size_t from, std::size_t to)
{
	return search_by_16(sse2_kernel(n), n, from, to);
}

#endif

#ifdef SOINSU_SEARCH_AVX2

namespace {

// The searches of AVX2 and AVX-512. Until the blocks share a limit, a
// step of kernel_type::step rows at a time, each row against its own
// limit (dividing_in_step); from the first shared group on, a block at a
// time, whose least product is compared with the block's limit
// (block_may_divide) before its rows are (dividing_in_block). Each returns
// the first dividing row from `row` on, or row_count.
//
// The loops hold no vector: compiled for no instruction set in
// particular, they would keep one in memory, aligned on the stack, even
// once inlined (the primes were 5 to 9 % slower so). Each kernel function
// takes the number itself and puts it in every lane, which the compiler
// does once, before the loop, in the function compiled for the set.

// Searches the rows before the first shared group, from row, a multiple
// of group_rows, on; leaves row at the first one it has not searched.
template <class kernel_type>
[[gnu::always_inline]] inline std::size_t search_own_limits(std::uint32_t n, std::size_t& row, std::size_t to)
{
	for (; row < first_shared_group * group_rows && row < to && within_group_root(n, row);
	     row += kernel_type::step) {
		if (const std::uint64_t mask = kernel_type::dividing_in_step(n, row); mask != 0) {
			return row + static_cast<std::size_t>(std::countr_zero(mask));
		}
	}
	return row_count;
}

// Returns the first dividing row of the block at row, which has one.
template <class kernel_type>
[[gnu::always_inline]] inline std::size_t first_in_block(std::uint32_t n, std::size_t row)
{
	return row + static_cast<std::size_t>(std::countr_zero(kernel_type::dividing_in_block(n, row)));
}

template <class kernel_type>
[[gnu::always_inline]] inline std::size_t search_wide(std::uint32_t n, std::size_t from, std::size_t to)
{
	std::size_t row = from / group_rows * group_rows;
	if (const std::size_t found = search_own_limits<kernel_type>(n, row, to); found != row_count) {
		return found;
	}
	for (; row < to && within_group_root(n, row); row += block_rows) {
		if (kernel_type::block_may_divide(n, row)) {
			return first_in_block<kernel_type>(n, row);
		}
	}
	return row_count;
}

// Where a loop falls in the cache lines moves with the code around it, and
// its speed with it: the AVX-512 products of two primes were 5 % slower so.
// The functions measured to care start on a line of their own
// (aligned(64)): both of AVX-512, and AVX2's search; its race aligned so
// made its primes 2 % slower.

// The same to the table's end, racing the strong test of n: a squaring,
// then kernel_type::blocks_per_squaring blocks, until a divisor is found,
// the root is passed, or the test is done; a number that fails it is
// searched on from there by the path's own search (a call, not a second
// copy of the loop here, which made the primes slower), one that passes
// gives row_count.
template <class kernel_type>
[[gnu::always_inline]] inline std::size_t search_racing(std::uint32_t n, std::size_t from)
{
	strong_test<keeping::beside_search> test(n);
	std::size_t row = from / group_rows * group_rows;
	if (const std::size_t found = search_own_limits<kernel_type>(n, row, row_count); found != row_count) {
		return found;
	}
	while (test.squaring_left()) {
		test.square_in_bit();
		for (int block = 0; block < kernel_type::blocks_per_squaring; ++block, row += block_rows) {
			if (!within_group_root(n, row)) {
				return row_count;
			}
			if (kernel_type::block_may_divide(n, row)) {
				return first_in_block<kernel_type>(n, row);
			}
		}
	}
	return test.passes() ? row_count : kernel_type::search(n, row, row_count);
}

// Returns one bit per lane whose prime divides n.
__attribute__((target("avx2"))) inline std::uint64_t lanes_of(__m256i hits)
{
	return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(hits)));
}

struct avx2_kernel {
	static constexpr std::size_t step = 32;
	// The blocks a squaring: about as many as the CPU runs in the
	// squaring's chain of multiplications, so that neither waits for the
	// other. One more (2 for AVX2, 3 for AVX-512) made the products of two
	// primes 17 % faster and the primes 6 to 7 % slower, 0.046 to 0.048 of
	// GNU factor's time: a prime's time is the test's alone, and the extra
	// blocks delay it.
	static constexpr int blocks_per_squaring = 1;
	static constexpr auto search = search_avx2;

	__attribute__((target("avx2"))) static __m256i lanes(std::uint32_t n)
	{
		return _mm256_set1_epi32(static_cast<int>(n));
	}

	// Returns a vector with every bit set in the lanes from row whose
	// prime divides n, each lane against its own limit.
	__attribute__((target("avx2"))) static __m256i divides(__m256i n, std::size_t row)
	{
		const auto* inverse = reinterpret_cast<const __m256i*>(table.inverse.data() + row);
		const auto* limit = reinterpret_cast<const __m256i*>(table.limit.data() + row);
		const __m256i product = _mm256_mullo_epi32(n, _mm256_load_si256(inverse));
		// product <= limit exactly where the smaller of the two is the product.
		return _mm256_cmpeq_epi32(_mm256_min_epu32(product, _mm256_load_si256(limit)), product);
	}

	__attribute__((target("avx2"))) static std::uint64_t dividing_in_step(std::uint32_t n, std::size_t row)
	{
		const __m256i every = lanes(n);
		return lanes_of(divides(every, row)) | lanes_of(divides(every, row + 8)) << 8 |
		       lanes_of(divides(every, row + 16)) << 16 | lanes_of(divides(every, row + 24)) << 24;
	}

	__attribute__((target("avx2"))) static std::uint64_t dividing_in_block(std::uint32_t n, std::size_t row)
	{
		return dividing_in_step(n, row) | dividing_in_step(n, row + 32) << 32;
	}

	// A product at most the block's limit is a divisor's, and every
	// divisor's is.
	__attribute__((target("avx2"))) static bool block_may_divide(std::uint32_t n, std::size_t row)
	{
		const __m256i every = lanes(n);
		const auto* inverse = reinterpret_cast<const __m256i*>(table.inverse.data() + row);
		__m256i least = _mm256_mullo_epi32(every, _mm256_load_si256(inverse));
		for (int vector = 1; vector < 8; ++vector) {
			least = _mm256_min_epu32(least, _mm256_mullo_epi32(every, _mm256_load_si256(inverse + vector)));
		}
		const __m256i limit = _mm256_set1_epi32(static_cast<int>(table.block_limit[row / group_rows]));
		const __m256i hits = _mm256_cmpeq_epi32(_mm256_min_epu32(least, limit), least);
		return _mm256_testz_si256(hits, hits) == 0;
	}
};

} // namespace

__attribute__((target("avx2"))) std::uint64_t first_block_avx2(std::uint32_t n)
{
	return avx2_kernel::dividing_in_block(n, 0);
}

__attribute__((target("avx2"), aligned(64))) std::size_t search_avx2(std::uint32_t n, std::size_t from,
                                                                     std::size_t to)
{
	return search_wide<avx2_kernel>(n, from, to);
}

__attribute__((target("avx2"))) std::size_t search_racing_avx2(std::uint32_t n, std::size_t from)
{
	return search_racing<avx2_kernel>(n, from);
}

#endif

#ifdef SOINSU_SEARCH_AVX512

namespace {

// Returns the lesser of each pair of lanes. GCC 12's own _mm512_min_epu32
// starts from an undefined vector, which -Wmaybe-uninitialized reports
// (GCC bug 105593); every lane is kept here, from a zero one.
__attribute__((target("avx512f"))) inline __m512i lesser(__m512i a, __m512i b)
{
	return _mm512_maskz_min_epu32(0xFFFF, a, b);
}

struct avx512_kernel {
	static constexpr std::size_t step = block_rows;
	// A block of AVX-512 takes half the time of one of AVX2 (see
	// avx2_kernel::blocks_per_squaring).
	static constexpr int blocks_per_squaring = 2;
	static constexpr auto search = search_avx512;

	__attribute__((target("avx512f"))) static __m512i lanes(std::uint32_t n)
	{
		return _mm512_set1_epi32(static_cast<int>(n));
	}

	__attribute__((target("avx512f"))) static __mmask16 divides(__m512i n, std::size_t row)
	{
		const __m512i product = _mm512_mullo_epi32(n, _mm512_load_si512(table.inverse.data() + row));
		return _mm512_cmple_epu32_mask(product, _mm512_load_si512(table.limit.data() + row));
	}

	__attribute__((target("avx512f"))) static std::uint64_t dividing_in_block(std::uint32_t n,
	                                                                          std::size_t row)
	{
		const __m512i every = lanes(n);
		return std::uint64_t{divides(every, row)} | std::uint64_t{divides(every, row + 16)} << 16 |
		       std::uint64_t{divides(every, row + 32)} << 32 | std::uint64_t{divides(every, row + 48)} << 48;
	}

	__attribute__((target("avx512f"))) static std::uint64_t dividing_in_step(std::uint32_t n, std::size_t row)
	{
		return dividing_in_block(n, row);
	}

	__attribute__((target("avx512f"))) static bool block_may_divide(std::uint32_t n, std::size_t row)
	{
		const __m512i every = lanes(n);
		const std::uint32_t* inverse = table.inverse.data() + row;
		const __m512i least = lesser(lesser(_mm512_mullo_epi32(every, _mm512_load_si512(inverse)),
		                                    _mm512_mullo_epi32(every, _mm512_load_si512(inverse + 16))),
		                             lesser(_mm512_mullo_epi32(every, _mm512_load_si512(inverse + 32)),
		                                    _mm512_mullo_epi32(every, _mm512_load_si512(inverse + 48))));
		const __m512i limit = _mm512_set1_epi32(static_cast<int>(table.block_limit[row / group_rows]));
		return _mm512_cmple_epu32_mask(least, limit) != 0;
	}
};

} // namespace

__attribute__((target("avx512f"))) std::uint64_t first_block_avx512(std::uint32_t n)
{
	return avx512_kernel::dividing_in_block(n, 0);
}

__attribute__((target("avx512f"), aligned(64))) std::size_t search_avx512(std::uint32_t n, std::size_t from,
                                                                          std::size_t to)
{
	return search_wide<avx512_kernel>(n, from, to);
}

__attribute__((target("avx512f"), aligned(64))) std::size_t search_racing_avx512(std::uint32_t n,
                                                                                 std::size_t from)
{
	return search_racing<avx512_kernel>(n, from);
}

#endif

#if defined(SOINSU_SEARCH_NEON) || defined(SOINSU_SEARCH_SIMD128)

namespace {

// NEON and WebAssembly SIMD multiply 32-bit lanes to their low halves and
// compare them unsigned, as the compilers' own vectors of 4 lanes do: one
// kernel of those vectors serves both, and only the test of whether any
// lane is set is each set's own instruction (vmaxvq_u32, v128.any_true).
using lanes128 = std::uint32_t __attribute__((vector_size(16)));

// Returns the 4 rows' entries of column from row on, a multiple of 4.
inline lanes128 load(const std::uint32_t* column, std::size_t row)
{
	lanes128 entries;
	std::memcpy(&entries, column + row, sizeof entries);
	return entries;
}

// Returns whether a lane of set is not 0.
inline bool any_set(lanes128 set)
{
#ifdef SOINSU_SEARCH_NEON
	return vmaxvq_u32(static_cast<uint32x4_t>(set)) != 0;
#else
	return wasm_v128_any_true(static_cast<v128_t>(set));
#endif
}

struct lanes128_kernel {
	lanes128 lanes;

	explicit lanes128_kernel(std::uint32_t n) : lanes(lanes128{} + n)
	{
	}

	// Returns every bit set in the lanes from row whose prime divides n.
	lanes128 divides(std::size_t row) const
	{
		return static_cast<lanes128>(lanes * load(table.inverse.data(), row) <=
		                             load(table.limit.data(), row));
	}

	bool may_divide(std::size_t row) const
	{
		return any_set((divides(row) | divides(row + 4)) | (divides(row + 8) | divides(row + 12)));
	}
};

} // namespace

#ifdef SOINSU_SEARCH_NEON
std::size_t search_neon(std::uint32_t n, std::size_t from, std::size_t to)
#else
std::size_t search_simd128(std::uint32_t n, std::size_t from, std::size_t to)
#endif
{
	return search_by_16(lanes128_kernel(n), n, from, to);
}

#endif

} // namespace soinsu::primes
