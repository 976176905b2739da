/*
 * Tries every embedded Nunito file, carrying on past failures. It then sets 14-pixel Nunito as the
 * application font whether or not all the files loaded.
 */
#include "app/shell/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

bool RegisterFonts() {
    static const char* const files[] = {
        ":/Assets/Nunito_200ExtraLight.ttf", ":/Assets/Nunito_300Light.ttf",
        ":/Assets/Nunito_400Regular.ttf",    ":/Assets/Nunito_500Medium.ttf",
        ":/Assets/Nunito_600SemiBold.ttf",   ":/Assets/Nunito_700Bold.ttf",
        ":/Assets/Nunito_800ExtraBold.ttf",  ":/Assets/Nunito_900Black.ttf",
    };
    bool all = true;
    for (const char* file : files) {
        // The call comes before "&& all", so a failed font does not short-circuit the loading of
        // the files after it.
        all = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && all;
    }
    QFont font(QStringLiteral("Nunito"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    return all;
}
