/*
 * Starts one decode per file in the constructor and keeps the shared futures by id, so QML
 * requests and C++ callers wait on the same result.
 */
#include "preparedimages.h"

#include <QImageReader>

PreparedImages::PreparedImages(const QHash<QString, QString> &files) : QQuickImageProvider(QQuickImageProvider::Image)
{
    for (auto file = files.cbegin(); file != files.cend(); ++file) {
        // launch::async forces a thread; the default policy could put the decode off until the
        // first get(). The path is captured by value because the thread may outlast the caller's
        // hash.
        pictures.insert(file.key(), std::async(std::launch::async, [path = file.value()] {
            QImageReader reader(path);
            return reader.read();
        }).share());
    }
}

PreparedImages::~PreparedImages()
{
    for (const std::shared_future<QImage> &picture : std::as_const(pictures))
        picture.wait();
}

std::shared_future<QImage> PreparedImages::image(const QString &id) const
{
    const auto picture = pictures.constFind(id);
    if (picture != pictures.cend())
        return *picture;
    // An already fulfilled future, so get() on an unknown id returns at once.
    std::promise<QImage> none;
    none.set_value(QImage());
    return none.get_future().share();
}

QImage PreparedImages::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QImage picture = image(id).get();
    if (size)
        *size = picture.size();
    return picture;
}
