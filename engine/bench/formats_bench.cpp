// The interchange formats' bench: `jeff < FILE` reads a jeff file; `jeff-speed` times the jeff
// writer and reader.
#include <cstdio>
#include <string>

#include "jeff_rows.hpp"

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "jeff") return vop::jeff::bench::read_stdin();
    if (mode == "jeff-speed") return vop::jeff::bench::speed();
    std::fprintf(stderr, "usage: formats_bench jeff < FILE | formats_bench jeff-speed\n");
    return 2;
}
