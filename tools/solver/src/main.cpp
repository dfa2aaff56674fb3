// wriggle-solve: solves and checks the levels of a level text.
#include <iostream>
#include <string>
#include <vector>

#include "tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return solver::RunSolveTool(args, std::cout, std::cerr);
}
