// The report that ends each query: the seconds taken and the product line.
#pragma once

#include <cstdint>

#include "soinsu/factorize.hpp"
#include "soinsu/streams.hpp"

namespace soinsu {

// Writes to out the whole seconds in elapsed_ms (truncated toward zero),
// then "query_value =" and the table's rows as a product of prime powers,
// then two empty lines.
void print_report(output_stream& out, std::int32_t elapsed_ms, std::int32_t query_value,
                  const factor_table& table);

} // namespace soinsu
