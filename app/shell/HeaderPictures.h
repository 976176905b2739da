#pragma once

#include <QQuickImageProvider>

// Pictures built into the program (the header pictures), for the layout as
// "image://resources/<file name>". They are the very bytes the packages carry, kept once.
// "image://resources/logo" is the program's logo.
//
// Every picture of the layout comes through here, none through Qt's own file reading: the
// leak check names the Qt functions that keep decoded pictures until exit, and those lie
// only below this provider, never above it (tests/lsan-qt.supp).
class HeaderPictures : public QQuickImageProvider {
public:
    static constexpr const char* kProviderId = "resources";
    static constexpr const char* kLogoId = "logo";

    HeaderPictures();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
