#include "preparediconengine.h"
#include "preparedimages.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

class TstPreparedImages : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;

    // A picture of the given size in the given format, or bytes that no
    // image format reads, in the test's folder.
    QString fixture(const QString &name, const QSize &size, const char *format)
    {
        const QString path = folder.filePath(name);
        if (!format) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("not a picture at all") < 0)
                return {};
            return path;
        }
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor(0x57, 0x29, 0x21));
        return picture.save(path, format) ? path : QString();
    }

private Q_SLOTS:
    void pictures_data()
    {
        QTest::addColumn<QString>("file"); // empty: the id names no file
        QTest::addColumn<QSize>("expected"); // invalid: a null image
        QTest::newRow("jpeg") << fixture(QStringLiteral("cover.jpg"), QSize(72, 90), "JPG") << QSize(72, 90);
        QTest::newRow("png") << fixture(QStringLiteral("icon.png"), QSize(32, 32), "PNG") << QSize(32, 32);
        QTest::newRow("not a picture") << fixture(QStringLiteral("broken.png"), QSize(), nullptr) << QSize();
        QTest::newRow("missing file") << folder.filePath(QStringLiteral("missing.png")) << QSize();
        QTest::newRow("unknown id") << QString() << QSize();
    }

    void pictures()
    {
        QFETCH(QString, file);
        QFETCH(QSize, expected);
        QHash<QString, QString> files { { QStringLiteral("other"),
            fixture(QStringLiteral("other.png"), QSize(8, 8), "PNG") } };
        if (!file.isEmpty())
            files.insert(QStringLiteral("asked"), file);
        PreparedImages images(files);

        const QImage picture = images.image(QStringLiteral("asked")).get();
        QCOMPARE(picture.isNull(), !expected.isValid());
        if (expected.isValid())
            QCOMPARE(picture.size(), expected);
        // QML gets the same picture, and its size, whatever size it asks for.
        QSize size(-1, -1);
        const QImage requested = images.requestImage(QStringLiteral("asked"), &size, QSize(4, 4));
        QCOMPARE(requested, picture);
        QCOMPARE(size, picture.size());

        // The window icon made from the picture: null when there is none.
        const QIcon icon(new PreparedIconEngine(images.image(QStringLiteral("asked"))));
        QCOMPARE(icon.isNull(), !expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(icon.availableSizes(), QList<QSize> { expected });
            QCOMPARE(icon.pixmap(expected).toImage().convertToFormat(picture.format()), picture);
            QCOMPARE(icon.actualSize(expected / 2), expected / 2);
        }
    }
};

QTEST_MAIN(TstPreparedImages)
#include "tst_preparedimages.moc"
