#include "app/shell/Program.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

int main(int argc, char** argv) {
    Program::Options options;
    // WAVELORE_INSTALLED_LAYOUT is 1 in the executable that the install step puts in place.
    options.layout =
        WAVELORE_INSTALLED_LAYOUT ? UserFiles::Layout::Installed : UserFiles::Layout::BesideProgram;
    return Program::Main(argc, argv, options);
}
