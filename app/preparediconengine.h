#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QImage>

#include <future>

// An icon whose picture is decoded elsewhere (PreparedImages): it waits for
// the picture only when something first asks for its size or pixels, and
// then answers as an icon made from that one picture. The window icon set
// before the window exists thus costs the start nothing where the platform
// never shows it (offscreen), and little where it does.
class PreparedIconEngine : public QIconEngine
{
public:
    explicit PreparedIconEngine(std::shared_future<QImage> picture);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    bool isNull() override;
    QString key() const override;
    QIconEngine *clone() const override;

private:
    // The icon made from the picture, on first use.
    QIcon &icon();

    std::shared_future<QImage> picture;
    QIcon made;
    bool madeFlag = false;
};
