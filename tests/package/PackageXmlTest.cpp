// The two generated documents, read back from built packages.
#include "ZipReading.h"
#include "package/Games.h"
#include "package/PackageBuilder.h"
#include "tests/support/Files.h"
#include "tests/support/Tracks.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

using testsupport::ReadFile;

namespace {

// Root of the resource tree, set by the build; the Legacy and Far-Cry-6 templates are read from
// here to build or check the expected documents.
const std::filesystem::path kResources = WAVELORE_RESOURCES_DIR;
// UTF-8 byte-order mark, which the generated info.xml and info_replace.xml both begin with.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kDeclaration = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)";

// Default values are chosen to show in the golden texts. Condition "0-23" becomes MinT 0 and MaxT
// 23, duration 184 becomes the Event's Duration, and volume -8 leaves every Float32 level of the
// FC5 bank where it is.
ListEntry Track(const std::filesystem::path& file, std::string name, float volume = -8.0f,
                std::string condition = "0-23", std::int32_t duration = 184) {
    ListEntry entry = testsupport::CheckedTrackOf(testsupport::ListedFile(file.string(), std::move(name)));
    // The fields are set after the checked entry is made, so they replace whatever CheckedTrackOf
    // filled in.
    entry.Volume = volume;
    entry.Duration = duration;
    entry.Condition = std::move(condition);
    return entry;
}

// Builds a package of `tracks` and returns its entries.
ZipArchive Build(const std::filesystem::path& folder, int game, PackageType type,
                 const std::vector<ListEntry>& tracks, const NumberSymbols& symbols = {}) {
    PackageRequest request;
    request.gameCode = game;
    request.type = type;
    request.tracks = tracks;
    request.symbols = symbols;
    // The package is written inside the test's own folder, and ReadZip reads that same path back.
    request.targetPath = (folder / "Wavelore.qpk").string();
    const BuildResult result = BuildPackage(request);
    // A non-fatal check, so the archive is still read when the build fails, and the builder's
    // message is printed beside the failure.
    EXPECT_EQ(result.outcome, BuildOutcome::Saved) << result.message;
    return ReadZip(request.targetPath);
}

// Writes the expected channel options: label "Channel n" for n from 1 to count, value n-1. With
// twoDigits the values 0–9 get a leading zero, so count 30 gives "00" for Channel 1, "09" for
// Channel 10 and "29" for Channel 30; without it Channel 1 has "0".
std::string Options(int count, bool twoDigits) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        const std::string value =
            twoDigits && n - 1 < 10 ? "0" + std::to_string(n - 1) : std::to_string(n - 1);
        text += "      <option name=\"Channel " + std::to_string(n) + "\" value=\"" + value + "\" />\n";
    }
    return text;
}

// Everything the description is expected to hold, from the byte-order mark through </Description>.
// musicLines follows a two-space indent, so only the first name is indented: "First\nSecond\n"
// gives "  First\nSecond\n" and then the blank line and closing lines.
std::string DescriptionHead(const std::string& game, const std::string& sentence,
                            const std::string& musicLines) {
    return kBom + kDeclaration + "\n" +
           "<PackageInfo>\n"
           "  <Games>\n"
           "    <Game>" +
           game +
           "</Game>\n"
           "  </Games>\n"
           "  <Name>Wavelore</Name>\n"
           "  <Description>\n"
           "  [img]hdr.jpg[/img]\n"
           "\n"
           "  " +
           sentence +
           "\n"
           "  \n"
           "  Package created using Wavelore v4.01\n"
           "  \n"
           "  [size=2][color=::main:color::][b]List of music[/b][/color][/size]\n"
           "  " +
           musicLines +
           "\n"
           "  \n"
           "  </Description>\n";
}

// Station sentence of a New description; the Legacy description appends a sentence about
// cooperative play to it.
const std::string kNewSentence = "Adds wavelore to the game. The radio station is available right from begin "
                                 "of the game, no other actions "
                                 "are required.";

// A one-track New package for kGameFarCry6 is compared byte for byte. It holds 30 two-digit
// channel options, one OnlyOne station name, five computations for track 000, and two pairs: the
// audio file, then the shared source.bnk.
TEST(InfoXml, NewFarCry6OneTrackGolden) {
    const auto folder = FreshTestFolder();
    const auto file = MakeTrackFile(folder, "night drive.wem", 100, 1);
    const ZipArchive zip = Build(folder, kGameFarCry6, PackageType::New, {Track(file, "Night Drive")});
    const ZipEntry* info = FindEntry(zip, "info.xml");
    ASSERT_NE(info, nullptr);
    // The track's list line is its name "Night Drive", which is a different string from the file
    // name "night drive.wem" used in the first Source.
    const std::string expected =
        DescriptionHead("FC6", kNewSentence, "Night Drive\n") +
        "  <Options>\n"
        "    <Option ID=\"RadioStation\" name=\"Radio station\">\n" +
        Options(30, true) +
        "    </Option>\n"
        "  </Options>\n"
        "  <OnlyOnes>\n"
        "    <OnlyOne>WVL_Station_{RadioStation}</OnlyOne>\n"
        "  </OnlyOnes>\n"
        "  <ComputeData>\n"
        "    <Compute ID=\"Track000_BNK_Name\" Value=\"WVL_Track_000_Station_{RadioStation}_Soundbank\" "
        "Process=\"WwiseFNV\" />\n"
        "    <Compute ID=\"Track000_WEM_Name\" Value=\"WVL_Track_000_Station_{RadioStation}_Audio\" "
        "Process=\"WwiseMediaID\" />\n"
        "    <Compute ID=\"Track000_ID\" Value=\"WVL_Track_000_Station_{RadioStation}\" Process=\"WwiseFNV\" "
        "/>\n"
        "    <Compute ID=\"Track000_BNK_Internal_3\" "
        "Value=\"WVL_Track_000_Station_{RadioStation}_Internal_0\" Process=\"WwiseFNV\" />\n"
        "    <Compute ID=\"Track000_BNK_Internal_4\" "
        "Value=\"WVL_Track_000_Station_{RadioStation}_Internal_1\" Process=\"WwiseFNV\" />\n"
        "  </ComputeData>\n"
        "  <Pairs>\n"
        "    <Pair>\n"
        "      <Source>night drive.wem</Source>\n"
        "      <Target>soundbinary/{Track000_WEM_Name}.wem</Target>\n"
        "    </Pair>\n"
        "    <Pair>\n"
        "      <Source>source.bnk</Source>\n"
        "      <Target>soundbinary/{Track000_BNK_Name}.bnk</Target>\n"
        "    </Pair>\n"
        "  </Pairs>\n"
        "</PackageInfo>\n";
    // A whole-text comparison, so any change in indentation, line ends or attribute order fails
    // here.
    EXPECT_EQ(info->bytes, expected);
}

// Legacy packages carry no ComputeData; targets are fixed numbers around {RadioStation}. Track
// index jj gives audio 1{RadioStation}01jj and bank 1{RadioStation}00jj, so track 0 gets 0100/0000
// and track 1 gets 0101/0001. The pairs go audio then bank per track, and there are 10 channels
// without leading zeros.
TEST(InfoXml, LegacyFarCry5TwoTracksGolden) {
    const auto folder = FreshTestFolder();
    const auto a = MakeTrackFile(folder, "a.wem", 10, 1);
    const auto b = MakeTrackFile(folder, "b.wem", 10, 2);
    const ZipArchive zip =
        Build(folder, kGameFarCry5, PackageType::Legacy, {Track(a, "First"), Track(b, "Second")});
    const ZipEntry* info = FindEntry(zip, "info.xml");
    ASSERT_NE(info, nullptr);
    // The CR LF and byte-order mark of the Legacy template don't reach the package.
    const std::string expected =
        DescriptionHead("FC5",
                        kNewSentence +
                            " If you want to use it in COOP, both players must have set same station number.",
                        "First\nSecond\n") +
        "  <Options>\n"
        "    <Option ID=\"RadioStation\" name=\"Radio station\">\n" +
        Options(10, false) +
        "    </Option>\n"
        "  </Options>\n"
        "  <Pairs>\n"
        "    <Pair>\n"
        "      <Source>a.wem</Source>\n"
        "      <Target>soundbinary/1{RadioStation}0100.wem</Target>\n"
        "    </Pair>\n"
        "    <Pair>\n"
        "      <Source>source.bnk</Source>\n"
        "      <Target>soundbinary/1{RadioStation}0000.bnk</Target>\n"
        "    </Pair>\n"
        "    <Pair>\n"
        "      <Source>b.wem</Source>\n"
        "      <Target>soundbinary/1{RadioStation}0101.wem</Target>\n"
        "    </Pair>\n"
        "    <Pair>\n"
        "      <Source>source.bnk</Source>\n"
        "      <Target>soundbinary/1{RadioStation}0001.bnk</Target>\n"
        "    </Pair>\n"
        "  </Pairs>\n"
        "</PackageInfo>\n";
    EXPECT_EQ(info->bytes, expected);
}

// Parses a zip entry with pugixml. A missing entry or a parse error is only recorded as a failure,
// and an empty document comes back, so the caller's child() chains give empty nodes instead of
// stopping the test.
pugi::xml_document Parse(const ZipArchive& zip, const std::string& name) {
    pugi::xml_document document;
    const ZipEntry* entry = FindEntry(zip, name);
    EXPECT_NE(entry, nullptr) << name;
    if (entry != nullptr) {
        EXPECT_TRUE(document.load_buffer(entry->bytes.data(), entry->bytes.size()));
    }
    return document;
}

// The names hold XML special characters, non-ASCII text, a repeated name and the ":cred:" marker,
// to show that escaping, order and duplicates survive the round trip.
TEST(InfoXml, NamesAreEscapedAndReadBackUnchanged) {
    const auto folder = FreshTestFolder();
    // Each call makes a separate file x<k>.wem, so the four tracks differ by file even where their
    // names repeat.
    const auto file = [&folder](int k) {
        return MakeTrackFile(folder, "x" + std::to_string(k) + ".wem", 10, 1);
    };
    // ":cred:" in a name shows the credit: the music list goes in first.
    const std::vector<ListEntry> tracks{Track(file(1), "Rock & <Roll> \"live\""), Track(file(2), "Ünïcødé ♪"),
                                        Track(file(3), "Rock & <Roll> \"live\""),
                                        Track(file(4), "by :cred:")};
    const ZipArchive zip = Build(folder, kGameFarCry5, PackageType::New, tracks);
    const ZipEntry* raw = FindEntry(zip, "info.xml");
    ASSERT_NE(raw, nullptr);
    // The raw bytes must hold the entity forms, which proves the writer escapes "&" and "<"
    // itself.
    EXPECT_NE(raw->bytes.find("Rock &amp; &lt;Roll"), std::string::npos);
    const pugi::xml_document document = Parse(zip, "info.xml");
    // pugixml decodes the entities on reading, so the text compared below is the original names.
    const std::string description = document.child("PackageInfo").child("Description").text().get();
    // The names come back in list order with the duplicate kept. The first line has the two-space
    // indent, and ":cred:" inside the last name has been replaced by the credit line.
    EXPECT_NE(description.find("  Rock & <Roll> \"live\"\nÜnïcødé ♪\nRock & <Roll> \"live\"\n"
                               "by Package created using Wavelore v4.01\n"),
              std::string::npos)
        << description;
    // New, Far Cry 5: 25 computations and 2 pairs per track.
    EXPECT_EQ(std::distance(document.child("PackageInfo").child("ComputeData").children().begin(),
                            document.child("PackageInfo").child("ComputeData").children().end()),
              100);
    // Four tracks times 2 pairs gives 8.
    EXPECT_EQ(std::distance(document.child("PackageInfo").child("Pairs").children().begin(),
                            document.child("PackageInfo").child("Pairs").children().end()),
              8);
}

// The expected info_replace.xml: the template with the insertions made by hand.
void ReplaceOnce(std::string& text, const std::string& what, const std::string& by) {
    // Both checks run before the replacement, so the expected text only changes at an anchor that
    // occurs exactly once.
    const std::size_t at = text.find(what);
    // ASSERT in a void helper returns only from ReplaceOnce; the test goes on with the failure
    // recorded and the text unchanged.
    ASSERT_NE(at, std::string::npos) << what;
    // Searching again from at + 1 finds any second occurrence, even one overlapping the first.
    ASSERT_EQ(text.find(what, at + 1), std::string::npos) << what;
    text.replace(at, what.size(), by);
}

// The expected info_replace.xml is built from the Legacy template by filling the WVL-marked places
// by hand. The template starts with no byte-order mark and ends with no final line feed, so both
// are added here.
TEST(InfoReplaceXml, LegacyFarCry5OneTrackGolden) {
    const auto folder = FreshTestFolder();
    const auto file = MakeTrackFile(folder, "track01.wem", 10, 1);
    const ZipArchive zip = Build(folder, kGameFarCry5, PackageType::Legacy, {Track(file, "track01", -8.0f)});
    const ZipEntry* entry = FindEntry(zip, "info_replace.xml");
    ASSERT_NE(entry, nullptr);

    std::string expected = kBom + ReadFile(kResources / "LEGACY_info_replace.xml") + "\n";
    // WVL 1 receives the station's two IDs; the station reference at WVL 2 gets the same first ID.
    ReplaceOnce(
        expected, R"(templateValueID="" templateValueBlockID="" WVL="1")",
        R"(templateValueID="901777777777{RadioStation}100" templateValueBlockID="901777777777{RadioStation}200" WVL="1")");
    ReplaceOnce(expected, R"(<template id="Station" templateValueID="" WVL="2" />)",
                R"(<template id="Station" templateValueID="901777777777{RadioStation}100" WVL="2" />)");
    // The empty WVL 3 object becomes an open element holding the track record. Its BNK is track
    // 0's bank number, and MinT 0 / MaxT 23 come from the condition "0-23".
    ReplaceOnce(
        expected, R"(      <object hash="1F027DA1" WVL="3" />)",
        "      <object hash=\"1F027DA1\" WVL=\"3\">\n"
        "        <template id=\"CFCXRadioTrack\" templateValueID=\"901777777777{RadioStation}300\" "
        "templateValueBNK=\"1{RadioStation}0000\" templateValueMinT=\"0\" templateValueMaxT=\"23\" />\n"
        "      </object>");
    ReplaceOnce(expected, R"(WVL="4"></field>)", R"(WVL="4">901777777777{RadioStation}200</field>)");
    // The anchor spans several closing tags because that text alone is unique; the track reference
    // goes after the inner object and before the outer close.
    ReplaceOnce(expected,
                "                <field hash=\"57C4D76B\" type=\"BinHex\">2F455FE0</field>\n"
                "              </object>\n"
                "            </object>\n"
                "          </object>\n",
                "                <field hash=\"57C4D76B\" type=\"BinHex\">2F455FE0</field>\n"
                "              </object>\n"
                "            </object>\n"
                "            <template id=\"Track\" templateValueID=\"901777777777{RadioStation}300\" />\n"
                "          </object>\n");
    // Duration 184 is the Track default; the other attributes are fixed values of the Legacy FC5
    // event.
    ReplaceOnce(
        expected, R"(      <Events WVL="6" />)",
        "      <Events WVL=\"6\">\n"
        "        <Event ShortID=\"1{RadioStation}0200\" SoundBankID=\"1{RadioStation}0000\" Priority=\"100\" "
        "MemoryNodeId=\"22\" MaxRadius=\"220\" Unknown=\"144\" Duration=\"184\" addNode=\"1\" />\n"
        "      </Events>");
    ReplaceOnce(expected, R"(      <SoundBanks WVL="7" />)",
                "      <SoundBanks WVL=\"7\">\n"
                "        <Bank ShortID=\"1{RadioStation}0000\" Unknown=\"2139062143\" "
                "bnkFileName=\"soundbinary\\1{RadioStation}0000.bnk\" addNode=\"1\" />\n"
                "      </SoundBanks>");
    // One patch group per track, required on that track's bank file and appended as the last
    // group.
    std::string patch = "    <Replace RequiredFile=\"soundbinary\\1{RadioStation}0000.bnk\">\n";
    // The IDs of sample.bnk in the order the installer numbers them (the soundbank tests
    // check them against the bank itself).
    const std::uint32_t fc5SoundIds[] = {
        0x09CC190E, 0x34F7C32C, 0x46D941EB, 0x07FF531C, 0x18E3DB16, 0x1F7CD88E, 0x2560E640,
        0x273CBFD3, 0x2DFF9F69, 0x3C19F589, 0x035BEFB6, 0x02E44E68, 0x07F9A926, 0x0D517BEF,
        0x2C5A6818, 0x2DA73FED, 0x3F6FC513, 0x32C146F9, 0x3A0E481B, 0x274E512A, 0x1C7E7861,
        0x6A4BD762, 0xA1A83BF4, 0x2CADFF70, 0x2D89FF27,
    };
    // Row position p replaces the p-th sound ID with 1{RadioStation}jj00, where jj is p as two
    // digits. Position 2 gives "02" and 1{RadioStation}0200, the same row IdRows checks.
    // std::to_string writes the unsigned IDs in decimal.
    for (std::size_t position = 0; position < std::size(fc5SoundIds); ++position) {
        const std::string jj = (position < 10 ? "0" : "") + std::to_string(position);
        patch += "      <Replace find=\"" + std::to_string(fc5SoundIds[position]) +
                 "\" replace=\"1{RadioStation}" + jj + "00\" type=\"UInt32\" />\n";
    }
    // Volume -8 moves -8 to -8 and keeps the others where they are.
    for (const char* level : {"-8", "-10", "-11", "-13"}) {
        patch += std::string("      <Replace find=\"") + level + "\" replace=\"" + level +
                 "\" type=\"Float32\" />\n";
    }
    patch += "    </Replace>\n";
    // The group goes right before the single closing tag, after the template's own Replace groups.
    ReplaceOnce(expected, "  </Replaces>\n", patch + "  </Replaces>\n");

    EXPECT_EQ(entry->bytes, expected);
}

// Counts only direct children with that name; an empty node has none, so a missing marker gives 0.
std::size_t CountChildren(pugi::xml_node node, const char* name) {
    std::size_t count = 0;
    for (pugi::xml_node child : node.children(name)) {
        (void)child;
        ++count;
    }
    return count;
}

// Finds the first element, in document order, whose WVL attribute equals value; with no match it
// gives an empty node.
pugi::xml_node Marker(const pugi::xml_document& document, const char* value) {
    return document.select_node((std::string("//*[@WVL='") + value + "']").c_str()).node();
}

// Two New kGameFarCry6 tracks, a night track at -3.5 and a "7-12" day track at 2, are written with
// comma-decimal symbols, and each WVL section is checked on its own.
TEST(InfoReplaceXml, FarCry6NightTrackAndSecondTrack) {
    const auto folder = FreshTestFolder();
    const auto a = MakeTrackFile(folder, "a.wem", 10, 1);
    const auto b = MakeTrackFile(folder, "b.wem", 10, 2);
    const ZipArchive zip = Build(folder, kGameFarCry6, PackageType::New,
                                 {Track(a, "A", -3.5f, "night", 200), Track(b, "B", 2.0f, "7-12", 90)},
                                 NumberSymbols{",", ".", "-", "+"});
    const pugi::xml_document document = Parse(zip, "info_replace.xml");

    // The night track has an evening and a morning record; the day track one.
    const pugi::xml_node tracks = Marker(document, "3");
    std::vector<std::array<std::string, 4>> records;
    for (pugi::xml_node record : tracks.children("template")) {
        records.push_back(
            {record.attribute("templateValueID").value(), record.attribute("templateValueBNK").value(),
             record.attribute("templateValueMinT").value(), record.attribute("templateValueMaxT").value()});
    }
    // The night track's two records share BNK {Track000_BNK_Name}, split into 19–23 and 0–5 with
    // IDs ending 300 and 400. The day track's record ends 301, from its index 1.
    const std::vector<std::array<std::string, 4>> expectedRecords{
        {"90177777777{RadioStation}300", "{Track000_BNK_Name}", "19", "23"},
        {"90177777777{RadioStation}400", "{Track000_BNK_Name}", "0", "5"},
        {"90177777777{RadioStation}301", "{Track001_BNK_Name}", "7", "12"},
    };
    EXPECT_EQ(records, expectedRecords);
    std::vector<std::string> references;
    // The WVL 5 references list the same IDs in the same order as the records.
    for (pugi::xml_node reference : Marker(document, "5").children("template")) {
        references.push_back(reference.attribute("templateValueID").value());
    }
    EXPECT_EQ(references,
              (std::vector<std::string>{"90177777777{RadioStation}300", "90177777777{RadioStation}400",
                                        "90177777777{RadioStation}301"}));

    // One registration of each kind per track, Far Cry 6 style.
    const pugi::xml_node events = Marker(document, "6");
    ASSERT_EQ(CountChildren(events, "Event"), 2u);
    const pugi::xml_node event = events.first_child();
    std::vector<std::string> attributes;
    for (pugi::xml_attribute attribute : event.attributes()) {
        attributes.push_back(std::string(attribute.name()) + "=" + attribute.value());
    }
    // The exact attribute order is checked. Duration=200 comes from track A.
    EXPECT_EQ(attributes,
              (std::vector<std::string>{"ShortID={Track000_ID}", "SoundBankID={Track000_BNK_Name}",
                                        "Priority=0", "MemoryNodeId=0", "MaxRadius=0", "Unknown=0",
                                        "Duration=200", "Unknown2=153", "addNode=1"}));
    EXPECT_STREQ(event.child("Streams").child("Stream").text().get(), "soundbinary\\{Track000_WEM_Name}.wem");
    EXPECT_EQ(CountChildren(Marker(document, "7"), "Bank"), 2u);
    const pugi::xml_node memory = Marker(document, "8");
    ASSERT_EQ(CountChildren(memory, "MemoryNodeAssociation"), 2u);
    EXPECT_STREQ(memory.first_child().attribute("SoundBankID").value(), "{Track000_BNK_Name}");
    // Only the first association is checked; there is one per track.
    EXPECT_STREQ(memory.first_child().attribute("MemoryNodeID").value(), "5");

    // Patches follow the five template groups, in list order, six rows each; the
    // levels are written with the locale's decimal comma.
    const pugi::xml_node replaces = document.child("PackageInfoReplace").child("Replaces");
    std::vector<pugi::xml_node> groups(replaces.children("Replace").begin(),
                                       replaces.children("Replace").end());
    // Five groups come from the template, followed by one per track, so groups[5] and groups[6]
    // belong to tracks 0 and 1.
    ASSERT_EQ(groups.size(), 7u);
    EXPECT_STREQ(groups[5].attribute("RequiredFile").value(), "soundbinary\\{Track000_BNK_Name}.bnk");
    EXPECT_STREQ(groups[6].attribute("RequiredFile").value(), "soundbinary\\{Track001_BNK_Name}.bnk");
    // Six rows: the five ID rows of this bank, then one volume row.
    EXPECT_EQ(CountChildren(groups[5], "Replace"), 6u);
    // The last row is the volume: level -6 is replaced by -3.5, written with the comma.
    EXPECT_STREQ(groups[5].last_child().attribute("replace").value(), "-3,5");
    // A whole number has no decimal separator, so 2 stays "2" in either locale.
    EXPECT_STREQ(groups[6].last_child().attribute("replace").value(), "2");

    // The definitions are never touched.
    pugi::xml_document original;
    // The Templates section of the output must print identically to the template file's, which
    // shows the writer only fills markers outside it.
    ASSERT_TRUE(original.load_file((kResources / "info_replace_6.xml").c_str()));
    std::ostringstream written;
    std::ostringstream untouched;
    document.child("PackageInfoReplace").child("Templates").print(written);
    original.child("PackageInfoReplace").child("Templates").print(untouched);
    EXPECT_EQ(written.str(), untouched.str());
}

TEST(InfoReplaceXml, NewPackageHoldsOnlyPlaceholders) {
    const auto folder = FreshTestFolder();
    const auto file = MakeTrackFile(folder, "a.wem", 10, 1);
    const ZipArchive zip = Build(folder, kGameFarCryNewDawn, PackageType::New, {Track(file, "A")});
    const pugi::xml_document document = Parse(zip, "info_replace.xml");
    // Every ID row of a New package names a placeholder the description computes.
    const pugi::xml_document description = Parse(zip, "info.xml");
    std::set<std::string> computed;
    for (pugi::xml_node compute : description.child("PackageInfo").child("ComputeData").children("Compute")) {
        // Placeholders are written with braces, so the braces are added to each Compute ID to
        // compare like with like.
        computed.insert(std::string("{") + compute.attribute("ID").value() + "}");
    }
    std::size_t idRows = 0;
    for (pugi::xpath_node row : document.select_nodes("//Replace[@type='UInt32']")) {
        EXPECT_EQ(computed.count(row.node().attribute("replace").value()), 1u)
            << row.node().attribute("replace").value();
        ++idRows;
    }
    EXPECT_EQ(idRows, 24u);
    EXPECT_EQ(computed.size(), 24u);
    // This game gets no memory-node associations.
    EXPECT_EQ(CountChildren(Marker(document, "8"), "MemoryNodeAssociation"), 0u);
}

} // namespace
