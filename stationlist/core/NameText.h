#pragma once

#include <optional>
#include <string>
#include <string_view>

// Texts that end up in a package's XML and zip entry names must be UTF-8 without control
// characters: a single stray byte makes info.xml ill-formed or the archive unreadable to
// strict readers, and the user would only learn of it from the installer.

// Why a music file's path can't go into the station list or a package: not UTF-8, or a
// control character somewhere in it. The message names the path with every such byte
// shown escaped (\xff, \r), so the user can find the file. Nothing when it is fine.
std::optional<std::string> FileNameProblem(std::string_view path);

// The same problem in short, without the path or advice ("its name holds control
// characters, which a package can't hold"); empty when the path is fine.
std::string FileNameReason(std::string_view path);

// The text with every byte that is not printable UTF-8 written as an escape: \n, \r,
// \t, or \xNN for other control characters and bytes that are no UTF-8.
std::string EscapedBytes(std::string_view text);

// A track name fit for the package: control characters (and the two code points XML
// forbids, U+FFFE and U+FFFF) left out, bytes that are no UTF-8 replaced by U+FFFD.
std::string CleanTrackName(std::string_view name);
