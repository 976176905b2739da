/*
 * Answers layout image requests. The logo id loads a fixed resource, and any other id is looked up
 * by name among the packaged resource bytes. It reports the image's size and then scales it to the
 * requested size, keeping the aspect ratio.
 */
#include "app/shell/HeaderPictures.h"

#include "package/TemplateFiles.h"

HeaderPictures::HeaderPictures() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage HeaderPictures::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QImage image;
    if (id == QLatin1String(kLogoId)) {
        image.load(QStringLiteral(":/Assets/wvl.png"));
    } else {
        try {
            const std::span<const std::byte> bytes = ResourceBytes(id.toStdString());
            // The picture is decoded from the resource bytes, with no file read from disk.
            image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
        } catch (const ResourceError&) {
            // An unknown name shows no picture; the Image reports the error itself.
        }
    }
    // The size is reported before scaling, so the caller learns the picture's own size.
    if (size) {
        *size = image.size();
    }
    // An invalid requested size leaves the picture at its own size. A null image is never scaled.
    if (!image.isNull() && requestedSize.isValid()) {
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}
