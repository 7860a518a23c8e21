// The searches of the prime table for the next divisor of a number: one
// plain loop for every CPU, and vector loops for the x86-64 instruction
// sets that test 4, 8 or 16 primes with one instruction.
#pragma once

#include <cstddef>
#include <cstdint>

// Every x86-64 CPU has SSE2. The 32-byte and 64-byte vectors are left out
// of Windows builds: there MinGW-w64 GCC can spill them to a stack aligned
// to only 16 bytes (GCC bug 54412).
#if defined(__x86_64__) && defined(__SSE2__)
#define SOINSU_SEARCH_SSE2 1
#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define SOINSU_SEARCH_WIDE 1
#endif
#endif

namespace soinsu::primes {

// Returns the first row from `from` on whose prime divides n (at least 1),
// or row_count when there is none; it looks at every row whose prime p has
// p * p <= n, and perhaps at a few more. from is at most odd_prime_count.
// A row past the square root of n can only be n itself, once every prime
// below `from` has been divided out.
using search = std::size_t (*)(std::uint32_t n, std::size_t from);

std::size_t search_portable(std::uint32_t n, std::size_t from);

#ifdef SOINSU_SEARCH_SSE2
std::size_t search_sse2(std::uint32_t n, std::size_t from);
#endif

#ifdef SOINSU_SEARCH_WIDE
// These two run only where the CPU has AVX2, and AVX-512 F.
std::size_t search_avx2(std::uint32_t n, std::size_t from);
std::size_t search_avx512(std::uint32_t n, std::size_t from);
#endif

} // namespace soinsu::primes
