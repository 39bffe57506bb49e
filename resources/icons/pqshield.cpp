// Draws the post-quantum protection shield: a shield with a padlock in front
// of a small network of nodes, circled by a ring. Two colourings: green and
// gold (confirmed), grey and silver (inactive). Run at build time, so the
// images are made from this description rather than kept as binaries. Only
// shapes are drawn, so no application object is needed.
// Usage: zarn_pq_shield confirmed|inactive OUTPUT.png [SIZE]

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Palette
{
    QColor shieldLight;
    QColor shieldDark;
    QColor edge;
    QColor metalLight;
    QColor metal;
    QColor metalDark;
    QColor node;
};

const Palette confirmed { QColor(0x4f, 0xa8, 0x7f),
    QColor(0x1f, 0x5e, 0x44),
    QColor(0x17, 0x3f, 0x30),
    QColor(0xf7, 0xdc, 0x84),
    QColor(0xe0, 0xb1, 0x3e),
    QColor(0x96, 0x6b, 0x12),
    QColor(0xd9, 0xf0, 0xe4) };
const Palette inactive { QColor(0xa7, 0xa9, 0xad),
    QColor(0x5f, 0x62, 0x66),
    QColor(0x3a, 0x3c, 0x3f),
    QColor(0xf2, 0xf3, 0xf5),
    QColor(0xc4, 0xc8, 0xcd),
    QColor(0x80, 0x85, 0x8b),
    QColor(0xe6, 0xe7, 0xe9) };

QPainterPath shieldPath()
{
    QPainterPath path;
    path.moveTo(128, 30);
    path.cubicTo(160, 46, 188, 52, 212, 52);
    path.cubicTo(214, 130, 186, 194, 128, 228);
    path.cubicTo(70, 194, 42, 130, 44, 52);
    path.cubicTo(68, 52, 96, 46, 128, 30);
    path.closeSubpath();
    return path;
}

// Everything is drawn on a 256-unit square and scaled to the size asked for.
void draw(QPainter &p, const Palette &c)
{
    p.setRenderHint(QPainter::Antialiasing);

    // The ring around everything.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.metalDark, 12));
    p.drawEllipse(QPointF(128, 128), 114, 114);
    p.setPen(QPen(c.metal, 8));
    p.drawEllipse(QPointF(128, 128), 114, 114);

    // The shield.
    const QPainterPath shield = shieldPath();
    QLinearGradient fill(QPointF(60, 30), QPointF(200, 228));
    fill.setColorAt(0, c.shieldLight);
    fill.setColorAt(1, c.shieldDark);
    p.setPen(QPen(c.edge, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(shield);

    // A small network of nodes on the shield, behind the padlock.
    const QPointF nodes[]
        = { { 82, 78 }, { 128, 62 }, { 174, 78 }, { 70, 128 }, { 186, 128 }, { 100, 176 }, { 156, 176 } };
    const int links[][2] = { { 0, 1 }, { 1, 2 }, { 0, 3 }, { 2, 4 }, { 3, 5 }, { 4, 6 }, { 5, 6 }, { 1, 3 }, { 1, 4 } };
    p.save();
    p.setClipPath(shield);
    p.setPen(QPen(c.node, 3));
    for (const auto &link : links)
        p.drawLine(nodes[link[0]], nodes[link[1]]);
    p.setPen(QPen(c.edge, 2));
    p.setBrush(c.node);
    for (const QPointF &node : nodes)
        p.drawEllipse(node, 7, 7);
    p.restore();

    // The padlock in front: shackle, then body with a keyhole.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.metalDark, 16, Qt::SolidLine, Qt::FlatCap));
    QPainterPath shackle;
    shackle.moveTo(104, 130);
    shackle.lineTo(104, 110);
    shackle.arcTo(QRectF(104, 86, 48, 48), 180, -180);
    shackle.lineTo(152, 130);
    p.drawPath(shackle);
    p.setPen(QPen(c.metal, 10, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shackle);

    QLinearGradient body(QPointF(92, 126), QPointF(164, 190));
    body.setColorAt(0, c.metalLight);
    body.setColorAt(1, c.metal);
    p.setPen(QPen(c.metalDark, 4));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(90, 126, 76, 62), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(c.metalDark);
    p.drawEllipse(QPointF(128, 150), 8, 8);
    p.drawRect(QRectF(125, 152, 6, 20));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "confirmed") != 0 && std::strcmp(argv[1], "inactive") != 0)) {
        std::fprintf(stderr, "usage: %s confirmed|inactive OUTPUT.png [SIZE]\n", argv[0]);
        return 2;
    }
    const int size = argc > 3 ? std::atoi(argv[3]) : 256;
    if (size < 16 || size > 4096)
        return 2;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(size / 256.0, size / 256.0);
        draw(painter, std::strcmp(argv[1], "confirmed") == 0 ? confirmed : inactive);
    }
    // Stored as plain 32-bit RGBA.
    return image.convertToFormat(QImage::Format_RGBA8888).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
