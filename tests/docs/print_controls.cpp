// Prints the one list of controls as JSON, for the documents' check.
#include <iostream>

#include "game/controls.h"

int main() { std::cout << controlsJson() << "\n"; }
