// The program with a factoring step that makes a WebAssembly trap, as a
// fault in the program's own code would: a load from past the end of its
// memory, which node's trap handler turns into an exception. The test of
// node at a terminal holds the program's end to what node does with one.
#include <cstdint>

#include "soinsu/program.hpp"

namespace {

std::int32_t trapping_factorize(std::int32_t /*query_value*/, soinsu::factor_table& /*table*/)
{
	// An address past the most memory the module can grow to (2 GiB):
	// volatile, so that the load is made. Nothing but this test program
	// ever reaches it.
	const volatile std::int32_t* past =
	    reinterpret_cast<const volatile std::int32_t*>(std::uintptr_t{0xFFFFFFF0U});
	return *past;
}

} // namespace

int main(int argc, char** argv)
{
	return soinsu::run_program(argc, argv, trapping_factorize);
}
