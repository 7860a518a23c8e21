// The query loop and the pieces of it that stand on their own: reading one
// line, turning it into a number, and the millisecond clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace soinsu {

// 254 characters and the terminating zero.
inline constexpr std::size_t line_buffer_size = 255;

// Reads one line from stream into line_buffer without its line feed (and
// without a carriage return right before it), keeping the first 254 bytes
// and dropping the rest; returns false when the stream ends or fails
// before a byte of the line is read.
bool read_line(std::FILE* stream, char (&line_buffer)[line_buffer_size]);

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

// Runs queries until a line converts to 0 or the input ends, then ends the
// process with status 0, or with status 1 as soon as reading standard input
// or writing standard output fails; never returns.
[[noreturn]] void run_console();

} // namespace soinsu
