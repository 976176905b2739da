// Packs the .wem files of a folder into a bare zip with the package's zip writer at the
// given thread counts and piece sizes, and prints time, throughput and output size for
// each: how the piece size of parallel deflate was chosen.
//
//   deflate_chunk_bench FOLDER OUT.zip THREADS[,THREADS...] KIB[,KIB...] [keep]
//
// With "keep" the last archive stays, e.g. to check one with an entry over 4 GiB.
#include "package/ZipWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<unsigned long> Numbers(const std::string& text) {
    std::vector<unsigned long> numbers;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        numbers.push_back(std::stoul(item));
    }
    return numbers;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && !(argc == 6 && std::string(argv[5]) == "keep")) {
        std::fprintf(stderr, "usage: %s FOLDER OUT.zip THREADS[,...] KIB[,...] [keep]\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> files;
    std::uint64_t total = 0;
    for (const auto& item : fs::directory_iterator(argv[1])) {
        if (item.path().extension() == ".wem") {
            files.push_back(item.path());
            total += item.file_size();
        }
    }
    std::sort(files.begin(), files.end());
    std::printf("%zu files, %.1f MB\n", files.size(), total / 1e6);
    std::printf("%8s %8s %9s %9s %14s\n", "threads", "KiB", "seconds", "MB/s", "zip bytes");
    for (unsigned long threads : Numbers(argv[3])) {
        for (unsigned long kib : Numbers(argv[4])) {
            const auto start = std::chrono::steady_clock::now();
            {
                ZipWriterOptions options;
                options.threads = static_cast<unsigned>(threads);
                options.chunkSize = kib * 1024;
                ZipWriter zip(argv[2], options);
                for (const fs::path& file : files) {
                    std::ifstream in(file, std::ios::binary);
                    ZipEntryInfo info;
                    info.expectedSize = fs::file_size(file);
                    zip.AddEntry(file.filename().string(), info, in, file.string());
                }
                zip.Close();
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::printf("%8lu %8lu %9.2f %9.1f %14ju\n", threads, kib, seconds, total / 1e6 / seconds,
                        static_cast<std::uintmax_t>(fs::file_size(argv[2])));
            std::fflush(stdout);
        }
    }
    if (argc == 5) {
        fs::remove(argv[2]);
    }
    return 0;
}
