/*
 * Passes the arguments on as they came; main_windows.cpp converts them first.
 */
#include "cli/main.hpp"

int main(int argc, char* argv[]) { return facetab::start(argc, argv); }
