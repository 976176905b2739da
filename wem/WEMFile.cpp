#include "wem/WEMFile.h"

// Placeholder until the header reader lands.
bool WEMFile::LoadWEM(const std::string&) {
    parseErrorStr_ = "not implemented";
    return false;
}

std::string WEMFile::PrintInfo() const { return {}; }
