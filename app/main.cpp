#include "app/Program.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(WavelorePlugin)

int main(int argc, char** argv) {
    return Program::Main(argc, argv);
}
