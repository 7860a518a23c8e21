// The searches of the prime table for the next divisor of a number: one
// plain loop for every CPU, and vector loops for the instruction sets that
// test 4, 8 or 16 primes with one instruction.
#pragma once

#include <cstddef>
#include <cstdint>

// Every x86-64 CPU has SSE2, every 64-bit ARM CPU NEON, and a WebAssembly
// build with -msimd128 its 128-bit SIMD. Windows builds have SSE2 and
// AVX2 alone: they are tested under Wine on the host's CPU, so a Windows
// AVX-512 path would be testable here, but it is not built.
#if defined(__x86_64__) && defined(__SSE2__)
#define SOINSU_SEARCH_SSE2 1
#if defined(__GNUC__) || defined(__clang__)
#define SOINSU_SEARCH_AVX2 1
#if !defined(_WIN32)
#define SOINSU_SEARCH_AVX512 1
#endif
#endif
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#define SOINSU_SEARCH_NEON 1
#endif
#if defined(__wasm_simd128__)
#define SOINSU_SEARCH_SIMD128 1
#endif

namespace soinsu::primes {

// Each returns the first row from `from` on whose prime divides n (at
// least 1), or row_count when there is none; it looks at every row below
// `to` (at most row_count) whose prime p has p * p <= n, and perhaps at a
// few more. A row past the square root of n can only be n itself, once
// every prime below `from` has been divided out.
std::size_t search_portable(std::uint32_t n, std::size_t from, std::size_t to);

#ifdef SOINSU_SEARCH_SSE2
std::size_t search_sse2(std::uint32_t n, std::size_t from, std::size_t to);
#endif
// The widest paths take the first block at once: each of these returns the
// bits of the rows below block_rows whose primes divide n, and its search
// starts at block_rows or later. Rows below `from` are read too, for
// their primes divide nothing left. Their searches also run beside the
// strong test of n to the base 2 (an odd n above 1): each such search
// returns what the search to the end of the table returns, or row_count
// as soon as n passes the test, which a few composites do too.
#ifdef SOINSU_SEARCH_AVX2
std::uint64_t first_block_avx2(std::uint32_t n);                            // only where the CPU has AVX2
std::size_t search_avx2(std::uint32_t n, std::size_t from, std::size_t to); // from block_rows on
std::size_t search_racing_avx2(std::uint32_t n, std::size_t from);
#endif
#ifdef SOINSU_SEARCH_AVX512
std::uint64_t first_block_avx512(std::uint32_t n);                            // only with AVX-512 F
std::size_t search_avx512(std::uint32_t n, std::size_t from, std::size_t to); // from block_rows on
std::size_t search_racing_avx512(std::uint32_t n, std::size_t from);
#endif
#ifdef SOINSU_SEARCH_NEON
std::size_t search_neon(std::uint32_t n, std::size_t from, std::size_t to);
#endif
#ifdef SOINSU_SEARCH_SIMD128
std::size_t search_simd128(std::uint32_t n, std::size_t from, std::size_t to);
#endif

} // namespace soinsu::primes
