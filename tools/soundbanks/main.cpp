// gen_soundbanks OUTPUT_FOLDER
// Writes sample.bnk, sample_nd.bnk and sample_6.bnk into OUTPUT_FOLDER.

#include "TemplateBanks.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Writes each bank that BuildTemplateBanks returns into the folder named by the only argument,
// under the bank's own file name, truncating any file already there. A wrong argument count exits
// with 2, and the first bank that cannot be written stops the run with 1. Each bank written prints
// its path and byte count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const soundbanks::TemplateBank& bank : soundbanks::BuildTemplateBanks()) {
        const std::filesystem::path path = folder / bank.fileName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bank.bytes.data()),
                  static_cast<std::streamsize>(bank.bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes\n", path.c_str(), bank.bytes.size());
    }
    return 0;
}
