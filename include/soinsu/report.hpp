// The report that ends each query: the seconds taken and the product line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "soinsu/factorize.hpp"
#include "soinsu/streams.hpp"

namespace soinsu {

// The longest product line without its line end: "2147483647 =", then at
// most nine powers of at most "2147483647^30*" each.
inline constexpr std::size_t product_line_size = 12 + 9 * 14;

// Writes "query_value =" and the table's rows as a product of prime
// powers ("360 =2^3*3^2*5"), with no line end, into text; returns its
// length.
std::size_t format_product(std::int32_t query_value, const factor_table& table,
                           std::span<char, product_line_size> text);

// Writes to out the whole seconds in elapsed_ms (truncated toward zero),
// then "query_value =" and the table's rows as a product of prime powers,
// then two empty lines.
void print_report(output_stream& out, std::int32_t elapsed_ms, std::int32_t query_value,
                  const factor_table& table);

} // namespace soinsu
