// The real Wwise files of the shared corpus, checked against its MANIFEST.tsv.

#include "wem/WEMFile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#ifndef WAVELORE_WEM_CORPUS_DIR
#error "WAVELORE_WEM_CORPUS_DIR must name the wem-corpus folder"
#endif

namespace {

const std::filesystem::path kCorpusDir = WAVELORE_WEM_CORPUS_DIR;

// One manifest line with every column kept as text; the two numeric columns are parsed only when a
// row is expected to be accepted.
struct CorpusRow {
    std::string file;
    std::string expect; // "accept" or "reject"
    std::string expectText;
    std::string expectChannels;
    std::string expectLength;
    std::string expectInfo; // PrintInfo lines joined with " / "
};

// GoogleTest calls this to print a parameter, so failure messages show the corpus file name rather
// than the struct's bytes.
void PrintTo(const CorpusRow& row, std::ostream* out) {
    *out << row.file;
}

// Cuts at every separator and keeps empty pieces, so the result is never empty: "a\tb\t" gives
// {"a", "b", ""}, and "" gives {""}.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
         start = at + separator.size()) {
        pieces.push_back(text.substr(start, at - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

struct Manifest {
    std::vector<CorpusRow> rows;
    std::string problem; // why there are no rows
};

// Problems come back as an empty row list plus a reason, not as a failure, because this runs while
// the tests are being instantiated.
Manifest ReadManifest() {
    const auto path = kCorpusDir / "MANIFEST.tsv";
    std::ifstream in(path);
    if (!in) {
        return {{}, "cannot read " + path.string()};
    }
    std::string line;
    // The header line maps each column name to its index, so columns may come in any order; a
    // repeated name keeps its last index.
    std::getline(in, line);
    std::map<std::string, std::size_t> column;
    const auto header = Split(line, "\t");
    for (std::size_t i = 0; i < header.size(); ++i) {
        column[header[i]] = i;
    }
    for (const char* name :
         {"file", "expect", "expect_text", "expect_channels", "expect_length_s", "expect_info"}) {
        if (!column.contains(name)) {
            return {{}, path.string() + " has no column " + name};
        }
    }
    Manifest manifest;
    while (std::getline(in, line)) {
        // Drops the carriage return that Windows line endings leave, so the last field compares
        // exactly.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        const auto fields = Split(line, "\t");
        const auto field = [&](const char* name) {
            const auto i = column.at(name);
            // A row with fewer fields than the header gets empty strings for the missing columns.
            return i < fields.size() ? fields[i] : std::string();
        };
        manifest.rows.push_back({field("file"), field("expect"), field("expect_text"),
                                 field("expect_channels"), field("expect_length_s"), field("expect_info")});
    }
    // An empty manifest counts as a problem, so WemCorpus.IsPresent fails instead of the suite
    // passing with no cases.
    if (manifest.rows.empty()) {
        manifest.problem = path.string() + " lists no files";
    }
    return manifest;
}

const Manifest& TheManifest() {
    // The manifest is read once and shared by the instantiation and WemCorpus.IsPresent.
    static const Manifest manifest = ReadManifest();
    return manifest;
}

// Without the corpus the per-file table below is empty; this says why instead of passing.
TEST(WemCorpus, IsPresent) {
    ASSERT_TRUE(std::filesystem::is_directory(kCorpusDir))
        << "WEM corpus folder missing: " << kCorpusDir
        << " (lay the shared folder beside the checkout or set WAVELORE_SHARED_DIR)";
    EXPECT_TRUE(TheManifest().problem.empty()) << TheManifest().problem;
}

class WemCorpusFile : public ::testing::TestWithParam<CorpusRow> {};

TEST_P(WemCorpusFile, MatchesTheManifest) {
    const CorpusRow& row = GetParam();
    WEMFile wem;
    const bool loaded = wem.LoadWEM((kCorpusDir / row.file).string());
    if (row.expect == "reject") {
        EXPECT_FALSE(loaded);
        // When a rejected file gives no error text, "<no text>" is compared instead.
        EXPECT_EQ(wem.ParseErrorStr().value_or("<no text>"), row.expectText);
        return;
    }
    // Any expect value other than "accept" or "reject" stops the case here.
    ASSERT_EQ(row.expect, "accept");
    ASSERT_TRUE(loaded) << wem.ParseErrorStr().value_or("");
    EXPECT_FALSE(wem.ParseErrorStr().has_value());
    EXPECT_EQ(wem.Channels(), std::stoi(row.expectChannels));
    // std::stoi reads only the leading integer, so "12.5" becomes 12.
    EXPECT_EQ(wem.AudioLength(), std::stoi(row.expectLength));
    const std::string info = wem.PrintInfo();
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back(), '\n');
    // The last newline is dropped so that "A\nB\n" splits into {"A", "B"}, which matches the
    // manifest cell "A / B".
    EXPECT_EQ(Split(info.substr(0, info.size() - 1), "\n"), Split(row.expectInfo, " / "));
}

INSTANTIATE_TEST_SUITE_P(Manifest, WemCorpusFile, ::testing::ValuesIn(TheManifest().rows),
                         [](const auto& info) {
                             // GoogleTest names may hold only letters, digits and underscores, so
                             // "music/a-1.wem" becomes "music_a_1_wem".
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });
// A missing corpus leaves this empty; WemCorpus.IsPresent fails for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WemCorpusFile);

} // namespace
