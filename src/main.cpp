// soinsu: breaks whole numbers typed one per line into prime factors.
#include "soinsu/program.hpp"

int main(int argc, char** argv)
{
	return soinsu::run_program(argc, argv);
}
