// The strong probable-prime test to the base 2, in Montgomery arithmetic,
// taken one squaring at a time: each squaring is a chain of dependent
// scalar multiplications that leaves the vector units idle, so a search
// of the prime table can run beside it, step for step, and the CPU
// overlaps the two.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace soinsu::primes {

// Returns the high half of the 128-bit product of a and b.
inline std::uint64_t high_half(std::uint64_t a, std::uint64_t b)
{
#if defined(__SIZEOF_INT128__) && !defined(__wasm__)
	__extension__ using uint128 = unsigned __int128;
	return static_cast<std::uint64_t>((static_cast<uint128>(a) * b) >> 64);
#else
	// WebAssembly multiplies 128 bits only by a library call: two partial
	// products instead, for b below 2^31, as every modulus here is, so
	// that neither they nor their sum reach 2^64.
	return ((a >> 32) * b + ((a & 0xFFFFFFFFU) * b >> 32)) >> 32;
#endif
}

// Arithmetic modulo an odd n below 2^31 in Montgomery form, with R = 2^64
// and residues from 0 to n.
//
// For t below 2^63, m = t * (-1 / n) modulo R makes t + m * n a multiple
// of R; when t is not 0 the low half of m * n is R - t, so the sum's high
// half is that of m * n plus the carry of 1. And (t + m * n) / R is below
// n + 1/2, so the result is at most n and needs no subtraction. A product
// of two residues is below 2^62, so twice it may be reduced too: with
// -2 / n in place of -1 / n, a doubling costs nothing.
struct montgomery {
	std::uint64_t n;
	std::uint64_t minus_inverse; // -1 / n modulo 2^64
	std::uint64_t minus_doubled; // -2 / n modulo 2^64

	explicit montgomery(std::uint32_t odd)
	    : n(odd), minus_inverse(0U - inverse64(odd)), minus_doubled(2 * minus_inverse)
	{
	}

	// Returns the inverse of odd p modulo 2^64, from the 5 bits that 3p
	// xor 2 has right. With e = 1 - p * x, x * (1 + e) * (1 + e^2) * (1 +
	// e^4) * (1 + e^8) times p is 1 - e^16, and e^16 is a multiple of 2^80,
	// so 0 modulo 2^64, when e is a multiple of 2^5: each factor doubles
	// the bits, as a step of Newton's iteration does, but the squares of e
	// do not wait for the product, so the chain of multiplications is half
	// as long.
	static std::uint64_t inverse64(std::uint64_t p)
	{
		std::uint64_t inverse = (3 * p) ^ 2;
		std::uint64_t error = 1 - p * inverse;
		for (int step = 0; step < 4; ++step) {
			inverse *= 1 + error; // 10, 20, 40, 80 bits
			error *= error;
		}
		return inverse;
	}

	// Returns x * x / R modulo n, or 2 * x * x / R when doubled, for x at most n.
	std::uint64_t square(std::uint64_t x, bool doubled) const
	{
		const std::uint64_t t = x * x;
		return high_half(t * (doubled ? minus_doubled : minus_inverse), n) + (t != 0 ? 1 : 0);
	}
};

// How the test keeps track of the factors of R that its squarings divide
// its values by. Alone, it starts from the power of 2 itself and squares
// 1 beside it, as often: a second chain of multiplications, which the CPU
// runs in the shadow of the first. Beside a search, whose blocks keep the
// CPU busy, that second chain delays the first; there every value is
// kept times R from the start, at the cost of the remainders of R and of
// the first power by n before the first squaring.
enum class keeping { alone, beside_search };

// The test of an odd n, above 1 and below 2^31, part way through.
//
// With n - 1 = odd * 2^twos, the power 2^odd is built from the top of
// odd down: 2 to its first bits (up to 6 of them, an exponent below 64)
// is a shift and a remainder, and each further bit a squaring, doubled at
// a set bit. `one` is what stands for 1 beside the power, and n minus it
// for -1: 1 squared as often as the power, or R modulo n. No value is ever
// 0 modulo n, for n is odd, so each lies from 1 to n - 1 and equality is
// exact.
template <keeping how> class strong_test {
public:
	explicit strong_test(std::uint32_t n)
	    : m_(n), twos_(std::countr_zero(n - 1)), odd_((n - 1) >> twos_),
	      bits_left_(std::max(0, static_cast<int>(std::bit_width(odd_)) - 6)),
	      one_(how == keeping::alone ? 1 : (0 - std::uint64_t{n}) % n), power_(first_power(n))
	{
	}

	// Returns whether bits of the exponent are still to be squared in.
	bool squaring_left() const
	{
		return bits_left_ > 0;
	}

	// Squares in the next bit of the exponent; only while one is left.
	void square_in_bit()
	{
		--bits_left_;
		square(((odd_ >> bits_left_) & 1U) != 0);
	}

	// Returns whether n passes, every bit of the exponent squared in: the
	// power is 1 or -1, or one of the squarings that 2^twos asks for
	// makes it -1.
	bool passes()
	{
		bool passes = power_ == one_ || power_ + one_ == m_.n;
		for (int squarings = 1; squarings < twos_ && !passes && power_ != one_; ++squarings) {
			square(false);
			passes = power_ + one_ == m_.n;
		}
		return passes;
	}

private:
	// Squares the power, doubled or not, and what stands for 1 with it
	// where that is a power of R that the squarings change.
	void square(bool doubled)
	{
		power_ = m_.square(power_, doubled);
		if constexpr (how == keeping::alone) {
			one_ = m_.square(one_, false);
		}
	}

	// Returns 2 to the first bits of odd, times one_, modulo n.
	std::uint64_t first_power(std::uint32_t n) const
	{
		const std::uint64_t power = (std::uint64_t{1} << (odd_ >> bits_left_)) % n;
		return how == keeping::alone ? power : power * one_ % n;
	}

	montgomery m_;
	int twos_;
	std::uint32_t odd_;
	int bits_left_;
	std::uint64_t one_;
	std::uint64_t power_;
};

} // namespace soinsu::primes
