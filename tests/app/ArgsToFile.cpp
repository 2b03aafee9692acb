// Started by the launcher tests: writes every argument after the first two
// to the file named by the first, one a line, and exits with the status given
// by the second. What arrives shows how the launcher passed the parameters.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 100;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 101;
    for (int i = 3; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    if (std::fclose(out) != 0)
        return 102;
    return std::atoi(argv[2]);
}
