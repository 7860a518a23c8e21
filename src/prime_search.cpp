// Searching the prime table for the next divisor of a number.
//
// Each vector loop tests a block of 16, 32 or 64 consecutive primes per
// step, from the starting row on, and only then looks for the first lane
// that divides; a block may run past `to` (the table is padded for it),
// and a hit there is not one, so the result is clamped to `to`.
#include "prime_search.hpp"

#include <algorithm>
#include <bit>

#include "prime_table.hpp"

#ifdef SOINSU_SEARCH_SSE2
#include <immintrin.h>
#endif

namespace soinsu::primes {

std::size_t search_portable(std::uint32_t n, std::size_t from, std::size_t to)
{
	for (std::size_t row = from; row < to; ++row) {
		if (n * table.inverse[row] <= table.limit[row]) {
			return row;
		}
	}
	return to;
}

#ifdef SOINSU_SEARCH_SSE2

namespace {

// Returns the 4 low halves of n * inverse, lane by lane; SSE2 multiplies
// only the even lanes into 64 bits, so the odd lanes go through a shift.
inline __m128i multiply_low(__m128i n, __m128i inverse)
{
	const __m128i even = _mm_mul_epu32(n, inverse);
	const __m128i odd = _mm_mul_epu32(n, _mm_srli_epi64(inverse, 32));
	return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
	                          _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Returns a byte mask with the 4 bytes of every lane set where the lane's
// prime divides n.
inline unsigned divides_sse2(__m128i n, std::size_t row)
{
	// SSE2 compares signed lanes only: flipping the top bit of both sides
	// turns the unsigned comparison into a signed one.
	const __m128i flip = _mm_set1_epi32(INT32_MIN);
	const auto* inverse = reinterpret_cast<const __m128i*>(table.inverse.data() + row);
	const auto* limit = reinterpret_cast<const __m128i*>(table.limit.data() + row);
	const __m128i product = _mm_xor_si128(multiply_low(n, _mm_loadu_si128(inverse)), flip);
	const __m128i above = _mm_cmpgt_epi32(product, _mm_xor_si128(_mm_loadu_si128(limit), flip));
	return ~static_cast<unsigned>(_mm_movemask_epi8(above)) & 0xFFFFU;
}

} // namespace

std::size_t search_sse2(std::uint32_t n, std::size_t from, std::size_t to)
{
	const __m128i lanes = _mm_set1_epi32(static_cast<int>(n));
	for (std::size_t row = from; row < to; row += 16) {
		const unsigned masks[] = {
		    divides_sse2(lanes, row),
		    divides_sse2(lanes, row + 4),
		    divides_sse2(lanes, row + 8),
		    divides_sse2(lanes, row + 12),
		};
		if ((masks[0] | masks[1] | masks[2] | masks[3]) != 0) {
			for (std::size_t block = 0; block < 4; ++block) {
				if (masks[block] != 0) {
					const auto lane = static_cast<std::size_t>(std::countr_zero(masks[block]) / 4);
					return std::min(row + 4 * block + lane, to);
				}
			}
		}
	}
	return to;
}

#endif

#ifdef SOINSU_SEARCH_WIDE

namespace {

// Returns a lane mask, one bit per lane whose prime divides n.
__attribute__((target("avx2"))) inline unsigned divides_avx2(__m256i n, std::size_t row)
{
	const auto* inverse = reinterpret_cast<const __m256i*>(table.inverse.data() + row);
	const auto* limit = reinterpret_cast<const __m256i*>(table.limit.data() + row);
	const __m256i product = _mm256_mullo_epi32(n, _mm256_loadu_si256(inverse));
	// product <= limit exactly where the smaller of the two is the product.
	const __m256i hit = _mm256_cmpeq_epi32(_mm256_min_epu32(product, _mm256_loadu_si256(limit)), product);
	return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(hit)));
}

// The same for 16 lanes, widened for shifting into a 64-lane mask.
__attribute__((target("avx512f"))) inline std::uint64_t divides_avx512(__m512i n, std::size_t row)
{
	const __m512i product = _mm512_mullo_epi32(n, _mm512_loadu_si512(table.inverse.data() + row));
	return _mm512_cmple_epu32_mask(product, _mm512_loadu_si512(table.limit.data() + row));
}

} // namespace

__attribute__((target("avx2"))) std::size_t search_avx2(std::uint32_t n, std::size_t from, std::size_t to)
{
	const __m256i lanes = _mm256_set1_epi32(static_cast<int>(n));
	for (std::size_t row = from; row < to; row += 32) {
		const unsigned mask = divides_avx2(lanes, row) | divides_avx2(lanes, row + 8) << 8 |
		                      divides_avx2(lanes, row + 16) << 16 | divides_avx2(lanes, row + 24) << 24;
		if (mask != 0) {
			return std::min(row + static_cast<std::size_t>(std::countr_zero(mask)), to);
		}
	}
	return to;
}

__attribute__((target("avx512f"))) std::size_t search_avx512(std::uint32_t n, std::size_t from, std::size_t to)
{
	const __m512i lanes = _mm512_set1_epi32(static_cast<int>(n));
	for (std::size_t row = from; row < to; row += 64) {
		const std::uint64_t mask = divides_avx512(lanes, row) | divides_avx512(lanes, row + 16) << 16 |
		                           divides_avx512(lanes, row + 32) << 32 | divides_avx512(lanes, row + 48) << 48;
		if (mask != 0) {
			return std::min(row + static_cast<std::size_t>(std::countr_zero(mask)), to);
		}
	}
	return to;
}

#endif

} // namespace soinsu::primes
