// Answers, for a PNG image, its size and whether dark pixels lie along given rows: reads
// "x1 x2 y" lines on standard input and prints 1 or 0 for each, after a first line "W H". A
// pixel is dark when, laid over a white page, it is well darker than white (the wires are drawn
// at 45% opacity); a query looks at the row y and the rows next to it, since a 1.5-unit line
// spreads over two.
#include <png.h>

#include <cstdio>
#include <iostream>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: png-dark FILE.png < queries\n";
        return 2;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        std::cerr << argv[1] << ": " << image.message << "\n";
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        std::cerr << argv[1] << ": " << image.message << "\n";
        return 1;
    }
    const long w = image.width, h = image.height;
    std::cout << w << " " << h << "\n";
    const auto dark = [&](long x, long y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return false;
        const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
        int over_white = 0;
        for (int c = 0; c < 3; ++c) over_white += (p[c] * p[3] + 255 * (255 - p[3])) / 255;
        return over_white < 3 * 200;
    };
    double x1 = 0, x2 = 0, y = 0;
    while (std::cin >> x1 >> x2 >> y) {
        bool found = false;
        for (long yy = static_cast<long>(y) - 1; yy <= static_cast<long>(y) + 1 && !found; ++yy) {
            for (long x = static_cast<long>(x1); x <= static_cast<long>(x2) && !found; ++x) found = dark(x, yy);
        }
        std::cout << (found ? 1 : 0) << "\n";
    }
    return 0;
}
