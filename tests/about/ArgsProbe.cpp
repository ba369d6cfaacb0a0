// A stand-in web browser for the Windows launcher tests: writes each argument after the
// first, one per line, to the file the first one names (through a temporary file, so
// that a reader never sees half of it).
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string target = argv[1];
    const std::string temporary = target + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr)
        return 1;
    for (int i = 2; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    std::remove(target.c_str());
    return std::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : 1;
}
