/*
 * Painting and the size, pixmap and null queries all go through icon(), which blocks on the shared
 * future the first time and answers from the finished QIcon after that.
 */
#include "preparediconengine.h"

#include <QPixmap>

PreparedIconEngine::PreparedIconEngine(std::shared_future<QImage> picture) : picture(std::move(picture))
{ }

QIcon &PreparedIconEngine::icon()
{
    if (!madeFlag) {
        // get() blocks until the decode is done. The QPixmap conversion stays here because pixmaps
        // belong to the GUI thread.
        const QImage image = picture.get();
        if (!image.isNull())
            made = QIcon(QPixmap::fromImage(image));
        // Set for a null picture too, so a failed decode leaves an empty icon for good and
        // isNull() stays true.
        madeFlag = true;
    }
    return made;
}

void PreparedIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    icon().paint(painter, rect, Qt::AlignCenter, mode, state);
}

QPixmap PreparedIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return icon().pixmap(size, mode, state);
}

QSize PreparedIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return icon().actualSize(size, mode, state);
}

QList<QSize> PreparedIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return icon().availableSizes(mode, state);
}

QPixmap PreparedIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    return icon().pixmap(size, scale, mode, state);
}

bool PreparedIconEngine::isNull()
{
    return icon().isNull();
}

QString PreparedIconEngine::key() const
{
    return QStringLiteral("PreparedIconEngine");
}

QIconEngine *PreparedIconEngine::clone() const
{
    // The copy shares the future, so a clone made before first use still builds its icon from the
    // same decode.
    return new PreparedIconEngine(*this);
}
