// Writes the SVG and TikZ pictures of program files for the picture checks: for every file
// that reads, NAME.svg and NAME.tex in the output folder; files that do not read are listed on
// standard error and skipped.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "compile/written_program.hpp"
#include "draw/latex.hpp"
#include "draw/svg.hpp"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: draw-corpus OUTPUT_FOLDER PROGRAM...\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    int drawn = 0;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path file = argv[i];
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto program = vop::written_program(text.str());
        if (!program) {
            std::cerr << file.filename().string() << " does not read: " << program.error() << "\n";
            continue;
        }
        const std::string stem = file.stem().string();
        std::ofstream(out / (stem + ".svg"), std::ios::binary) << vop::draw::svg_picture(*program);
        std::ofstream(out / (stem + ".tex"), std::ios::binary) << vop::draw::latex_picture(*program);
        ++drawn;
    }
    std::cout << drawn << " programs drawn\n";
    return 0;
}
