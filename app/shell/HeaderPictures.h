#pragma once

#include <QQuickImageProvider>

// Pictures built into the program (the header pictures), for the layout as
// "image://resources/<file name>". They are the very bytes the packages carry, kept once.
class HeaderPictures : public QQuickImageProvider {
public:
    static constexpr const char* kProviderId = "resources";

    HeaderPictures();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
