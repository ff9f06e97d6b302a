#pragma once

// Shared by the build-time table generators: prints one table as the brace-enclosed
// initialiser of a std::array member, sixteen values a line.

#include <cstdio>

template <typename Array> void printArray(const Array &values)
{
    std::printf("    {{");
    for (size_t i = 0; i < values.size(); ++i)
        std::printf("%s%#x,", i % 16 == 0 ? "\n        " : "", unsigned(values[i]));
    std::printf("\n    }},\n");
}
