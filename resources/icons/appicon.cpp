// Draws the program's icon: a closed leather-bound book, seen from the
// front, with brass corners and a gold ZARN coin set into its cover. Run at
// build time, so the icon is made from this description rather than kept as
// a binary. Only shapes are drawn (no fonts), so no application object is
// needed. Usage: zarn_app_icon OUTPUT.png [SIZE]

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

// The book's colours, those of the window (wine red leather, brass, parchment).
const QColor leather(0x62, 0x25, 0x1e);
const QColor leatherDark(0x40, 0x1a, 0x14);
const QColor leatherLight(0x7d, 0x34, 0x28);
const QColor brass(0xb1, 0x93, 0x58);
const QColor brassDark(0x7a, 0x5f, 0x2c);
const QColor parchment(0xf8, 0xef, 0xd9);
const QColor parchmentShade(0xcd, 0xbb, 0x97);
const QColor gold(0xe0, 0xb1, 0x3e);
const QColor goldLight(0xf7, 0xdc, 0x84);
const QColor goldDark(0x96, 0x6b, 0x12);

// Everything is drawn on a 256-unit square and scaled to the size asked for.
void drawIcon(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);

    // Page block, showing at the fore edge and the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(parchmentShade);
    p.drawRoundedRect(QRectF(52, 30, 176, 206), 6, 6);
    p.setBrush(parchment);
    p.drawRoundedRect(QRectF(52, 28, 170, 200), 6, 6);
    p.setPen(QPen(parchmentShade, 1.6));
    for (int i = 0; i < 5; ++i) {
        const double inset = 4 + i * 3.2;
        p.drawLine(QPointF(222 - inset * 0.4, 36 + inset), QPointF(222 - inset * 0.4, 220 - inset));
    }

    // Cover with a darker spine on the left.
    QLinearGradient cover(QPointF(30, 20), QPointF(215, 225));
    cover.setColorAt(0, leatherLight);
    cover.setColorAt(1, leather);
    p.setPen(QPen(leatherDark, 3));
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(28, 18, 184, 208), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(leatherDark);
    p.drawRoundedRect(QRectF(28, 18, 30, 208), 10, 10);
    p.drawRect(QRectF(44, 18, 14, 208));
    // Raised bands across the spine.
    p.setBrush(brassDark);
    for (const double y : { 52.0, 112.0, 172.0 })
        p.drawRoundedRect(QRectF(30, y, 26, 7), 3, 3);

    // Blind-tooled frame on the cover.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(leatherDark, 2.5));
    p.drawRoundedRect(QRectF(72, 34, 124, 176), 6, 6);
    p.setPen(QPen(brass, 1.5));
    p.drawRoundedRect(QRectF(78, 40, 112, 164), 4, 4);

    // Brass corner pieces on the fore edge.
    p.setPen(QPen(brassDark, 1.5));
    p.setBrush(brass);
    QPainterPath topCorner;
    topCorner.moveTo(212, 18);
    topCorner.lineTo(178, 18);
    topCorner.quadTo(196, 30, 212, 52);
    topCorner.closeSubpath();
    p.drawPath(topCorner);
    QPainterPath bottomCorner;
    bottomCorner.moveTo(212, 226);
    bottomCorner.lineTo(178, 226);
    bottomCorner.quadTo(196, 214, 212, 192);
    bottomCorner.closeSubpath();
    p.drawPath(bottomCorner);

    // The coin set into the cover.
    const QPointF centre(134, 122);
    QRadialGradient coin(centre - QPointF(14, 16), 62);
    coin.setColorAt(0, goldLight);
    coin.setColorAt(0.6, gold);
    coin.setColorAt(1, goldDark);
    p.setPen(QPen(goldDark, 3));
    p.setBrush(coin);
    p.drawEllipse(centre, 46, 46);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(goldDark, 2));
    p.drawEllipse(centre, 38, 38);
    // Milled rim.
    p.save();
    p.translate(centre);
    p.setPen(QPen(goldDark, 1.6));
    for (int i = 0; i < 48; ++i) {
        p.drawLine(QPointF(0, -41), QPointF(0, -44.5));
        p.rotate(7.5);
    }
    p.restore();

    // A Z struck into the coin, with a bar across like a currency sign.
    QPainterPath z;
    z.moveTo(centre + QPointF(-20, -22));
    z.lineTo(centre + QPointF(20, -22));
    z.lineTo(centre + QPointF(20, -14));
    z.lineTo(centre + QPointF(-8, 15));
    z.lineTo(centre + QPointF(20, 15));
    z.lineTo(centre + QPointF(20, 23));
    z.lineTo(centre + QPointF(-20, 23));
    z.lineTo(centre + QPointF(-20, 15));
    z.lineTo(centre + QPointF(8, -14));
    z.lineTo(centre + QPointF(-20, -14));
    z.closeSubpath();
    p.setPen(QPen(goldDark, 1.5));
    p.setBrush(leather);
    p.drawPath(z);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(centre.x() - 22, centre.y() - 2.5, 44, 5));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SIZE]\n", argv[0]);
        return 2;
    }
    const int size = argc == 3 ? std::atoi(argv[2]) : 256;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "%s: SIZE must be 16 to 1024\n", argv[0]);
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(size / 256.0, size / 256.0);
        drawIcon(painter);
    }
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
