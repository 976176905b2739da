#pragma once

// The three template soundbanks that every package carries as "source.bnk": one track
// station for Far Cry 5, Far Cry New Dawn and Far Cry 6. The installer copies the bank
// once per track and replaces, by 4-byte find-and-replace, the listed IDs and levels
// with the track's own, so every listed value must stand in the bank exactly where it
// is meant to and nowhere else.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace soundbanks {

struct TemplateBank {
    std::string fileName; // name under Resources/
    std::vector<std::uint8_t> bytes;
    // Offsets of the fields that hold an ID or a level (see ByteWriter::Ref/Level).
    std::vector<std::size_t> valueFields;
};

TemplateBank BuildFarCry5Bank(); // sample.bnk, format 120
TemplateBank BuildNewDawnBank(); // sample_nd.bnk, format 128
TemplateBank BuildFarCry6Bank(); // sample_6.bnk, format 135
std::vector<TemplateBank> BuildTemplateBanks();

} // namespace soundbanks
