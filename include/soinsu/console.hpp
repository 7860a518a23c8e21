// The query loop and the pieces of it that stand on their own: reading one
// line, turning it into a number, and the millisecond clock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "soinsu/factorize.hpp"
#include "soinsu/streams.hpp"

namespace soinsu {

// 254 characters and the terminating zero.
inline constexpr std::size_t line_buffer_size = 255;

// Reads one line from in into line_buffer without its line feed (and
// without a carriage return right before it), keeping the first 254 bytes
// and dropping the rest; returns false when the input ends or fails
// before a byte of the line is read.
bool read_line(input_stream& in, char (&line_buffer)[line_buffer_size]);

// Returns the decimal number at the start of the zero-terminated text:
// white space (tab, line feed, vertical tab, form feed, carriage return,
// space) is skipped, one sign is taken, digits are read up to the first
// other byte; 0 when there is no digit there; clamped to the signed
// 32-bit limits.
std::int32_t decimal_value(const char* text);

// Returns a monotonic count of milliseconds, wrapping modulo 2^32.
std::int32_t clock_ms();

// Returns end - start in wrapping signed 32-bit arithmetic.
std::int32_t elapsed_between(std::int32_t start, std::int32_t end);

// Runs queries, reading lines from in and writing to out, until a line
// converts to 0 or the input ends; returns the exit status: 0, or 1 once a
// read or a write has failed, which it then names in one line on standard
// error.
int run_console(input_stream& in, output_stream& out, factor_step step);

} // namespace soinsu
