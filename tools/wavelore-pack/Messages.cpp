/*
 * Formats the tool's diagnostics. Every error and warning goes through one writer that adds the
 * program name and the kind, escapes the text and flushes. Warnings are dropped when quiet is set.
 */
#include "Messages.h"

#include "WavelorePack.h"
#include "stationlist/core/NameText.h"

namespace wavelore_pack {

namespace {

void PrintLine(std::ostream& err, std::string_view kind, std::string_view text) {
    err << kProgramName << ": " << kind << ": " << EscapedBytes(text) << "\n";
    // Each message is flushed at once, so it is already shown by the time the caller goes on.
    err.flush();
}

} // namespace

std::string AboutFile(std::string_view path, std::string_view reason) {
    std::string text = EscapedBytes(path);
    text += ": ";
    text += reason;
    return text;
}

void PrintError(std::ostream& err, std::string_view text) {
    PrintLine(err, "error", text);
}

void PrintWarning(std::ostream& err, const Environment& environment, std::string_view text) {
    if (!environment.quiet) {
        PrintLine(err, "warning", text);
    }
}

} // namespace wavelore_pack
