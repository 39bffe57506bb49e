#pragma once

#include <QHash>
#include <QImage>
#include <QQuickImageProvider>

#include <future>

// Pictures the window's first frame shows, decoded on threads of their own
// from the moment the object exists, while the program makes its controllers
// and loads its window; a picture asked for before its thread is done waits
// for it. Offered to QML as image://<provider name>/<id>, each at the size
// of its file (a sourceSize is not applied), and to C++ through image().
class PreparedImages : public QQuickImageProvider
{
public:
    // The pictures by their id and the file (or resource) that holds them.
    explicit PreparedImages(const QHash<QString, QString> &files);
    // Waits for the threads still decoding.
    ~PreparedImages() override;

    // The picture of `id` once decoded; an unknown id or a file that could
    // not be read gives a null image.
    std::shared_future<QImage> image(const QString &id) const;

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    QHash<QString, std::shared_future<QImage>> pictures;
};
