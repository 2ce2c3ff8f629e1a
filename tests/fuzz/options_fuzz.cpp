// The desktop command line: arguments separated by NUL bytes. Parsing never crashes and a
// refusal always says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"tintfeud"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    Options options;
    std::string error;
    bool ok = parseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    if (!ok && error.empty()) __builtin_trap();
    if (ok && (options.windowWidth < 0 || options.windowHeight < 0)) __builtin_trap();
    return 0;
}
