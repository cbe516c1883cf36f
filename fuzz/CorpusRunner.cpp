// Replays every file of the given folders (or the given files) through a fuzz target once, so the
// seed corpus runs as an ordinary test in every build, with no fuzzer needed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace
{
std::vector<std::filesystem::path> inputsOf (const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory (path))
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator (path))
            if (entry.is_regular_file())
                inputs.push_back (entry.path());
        std::sort (inputs.begin(), inputs.end());
    }
    else if (std::filesystem::is_regular_file (path))
    {
        inputs.push_back (path);
    }
    return inputs;
}

std::vector<std::uint8_t> bytesOf (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
}

} // namespace

int main (int argc, char** argv)
{
    std::size_t runs = 0;
    for (int i = 1; i < argc; ++i)
    {
        for (const auto& input : inputsOf (argv[i]))
        {
            const auto bytes = bytesOf (input);
            std::printf ("%s (%zu bytes)\n", input.string().c_str(), bytes.size());
            LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
            ++runs;
        }
    }
    std::printf ("%zu inputs run\n", runs);
    // An empty or missing corpus must not pass unnoticed.
    return runs > 0 ? 0 : 1;
}
