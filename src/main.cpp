// soinsu: breaks whole numbers typed one per line into prime factors.
#include "soinsu/console.hpp"

int main()
{
	soinsu::run_console();
}
