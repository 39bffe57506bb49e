// Draws the pictures of the scripture book: the cover of each edition
// (obalka-cs.jpg, obalka-en.jpg, obalka-de.jpg, titled from the book's
// front matter) and the chapter pictures file0.jpg (the genesis block),
// file1.jpg (a miner at his furnace) and druhy-breh.jpg (the bridge to the
// other shore). Run at build time, so the pictures are made from this
// description rather than kept as binaries; every "random" detail comes from
// a fixed hash, so each run gives the same pictures.
// Usage: zarn_bible_pictures FRONT.json OUTPUT_DIR

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Paints fixed-size images in memory with QPainter and writes each as a JPEG. Every picture
// function builds its scene from back to front, so the order of its drawing steps decides what
// hides what. They share this palette, the hash for scattered details and a few helpers for the
// coin, the title and the cube. The helpers leave their own pen and brush set on the painter, so a
// caller sets both again before it draws on. main reads the titles, makes the covers and then the
// chapter scenes, and turns the combined result of the saves into the exit code.
const QColor leather(0x62, 0x25, 0x1e);
const QColor leatherDark(0x3a, 0x16, 0x11);
const QColor leatherLight(0x80, 0x35, 0x29);
const QColor brass(0xb1, 0x93, 0x58);
const QColor brassDark(0x7a, 0x5f, 0x2c);
const QColor gold(0xe0, 0xb1, 0x3e);
const QColor goldLight(0xf7, 0xdc, 0x84);
const QColor goldDark(0x96, 0x6b, 0x12);
const QColor parchment(0xf8, 0xef, 0xd9);
const QColor ink(0x30, 0x22, 0x1b);

// A fixed hash of a few integers turned into [0, 1).
double hashed(int a, int b, std::uint32_t seed)
{
    // Unsigned arithmetic makes overflow wrap in a defined way, so the result is the same on every
    // platform. The multipliers keep neighbouring values of a, b and seed from giving neighbouring
    // results.
    std::uint32_t h = std::uint32_t(a) * 374761393u + std::uint32_t(b) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Only 24 bits are kept and divided by 2^24, so the result can never reach 1. Callers rely on
    // this: hashed(...) * 16 cut to int is at most 15, a valid index into 16 characters.
    return double(h & 0xffffff) / double(0x1000000);
}

// The letter Z of the coin, as a path in a unit square.
QPainterPath zarnMark(const QRectF &box)
{
    // Points are fractions of the box with y growing downwards. For the cover's coin the box is
    // 110 wide from (251, 385), so (0.12, 0.10) lands on (264.2, 396).
    QPainterPath mark;
    const auto at
        = [&box](double x, double y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
    mark.moveTo(at(0.12, 0.10));
    mark.lineTo(at(0.88, 0.10));
    mark.lineTo(at(0.88, 0.26));
    mark.lineTo(at(0.38, 0.74));
    mark.lineTo(at(0.88, 0.74));
    mark.lineTo(at(0.88, 0.90));
    mark.lineTo(at(0.12, 0.90));
    mark.lineTo(at(0.12, 0.74));
    mark.lineTo(at(0.62, 0.26));
    mark.lineTo(at(0.12, 0.26));
    mark.closeSubpath();
    // The two strokes across the letter that make it a currency sign.
    mark.addRect(QRectF(at(0.04, 0.43), at(0.96, 0.49)));
    mark.addRect(QRectF(at(0.04, 0.53), at(0.96, 0.59)));
    // The bars overlap the diagonal, and a path filled by the default odd-even rule would show
    // holes there. simplified() merges the pieces into one outline that fills solidly.
    return mark.simplified();
}

void drawCoin(QPainter &p, QPointF centre, double radius)
{
    // The light sits up and to the left of the middle. The far rim is about 1.42 radii from that
    // point, so the gradient of 1.4 radii just reaches its darkest colour at the lower right.
    QRadialGradient face(centre - QPointF(radius * 0.3, radius * 0.3), radius * 1.4);
    face.setColorAt(0, goldLight);
    face.setColorAt(0.55, gold);
    face.setColorAt(1, goldDark);
    p.setPen(QPen(goldDark, radius * 0.05));
    p.setBrush(face);
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(goldDark, radius * 0.025));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius * 0.84, radius * 0.84);
    // Milled edge.
    for (int i = 0; i < 72; ++i) {
        // 72 ticks stand 5 degrees apart, between the inner ring at 0.84 and the rim, so they
        // touch neither circle's centre line.
        const double angle = i * 2 * M_PI / 72;
        const QPointF direction(std::cos(angle), std::sin(angle));
        p.drawLine(centre + direction * radius * 0.9, centre + direction * radius * 0.98);
    }
    const double side = radius * 1.0;
    p.setPen(Qt::NoPen);
    p.setBrush(goldDark);
    p.drawPath(zarnMark(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side)));
}

// Draws text centred in a box, shrinking the font until the text fits on at
// most two lines.
void drawTitle(QPainter &p, const QRectF &box, const QString &text, int pixelSize, const QColor &colour)
{
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setBold(true);
    // Sizes are tried from the largest down in steps of 2, for example 52, 50 and so on to 12. If
    // none fits, the last size tried stays set and the text is drawn with it. pixelSize must be at
    // least 12, or the loop never sets a size.
    for (int size = pixelSize; size >= 12; size -= 2) {
        font.setPixelSize(size);
        const QRectF needed = QFontMetricsF(font).boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, text);
        // The width is tested as well as the height because word wrap cannot break a single long
        // word, which would stick out at the sides.
        if (needed.height() <= box.height() && needed.width() <= box.width())
            break;
    }
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 120));
    // The shadow goes first, 2 pixels down and right, so the coloured text covers most of it. Both
    // calls use the same flags, which keeps the line breaks identical.
    p.drawText(box.translated(2, 2), Qt::AlignCenter | Qt::TextWordWrap, text);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, text);
}

QImage cover(const QString &title, const QString &subtitle)
{
    // A new QImage holds undefined pixels, so the fill of the whole rectangle below has to come
    // before anything else.
    QImage image(600, 800, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient hide(0, 0, 600, 800);
    hide.setColorAt(0, leatherLight);
    hide.setColorAt(1, leatherDark);
    p.fillRect(image.rect(), hide);
    // Grain of the leather.
    p.setPen(Qt::NoPen);
    // The second argument of hashed separates the uses of one i: x, y, opacity and the two radii
    // each get their own number. Opacity runs from 10 to 39. The title plays no part, so the grain
    // is equal on every cover.
    for (int i = 0; i < 2400; ++i) {
        const double x = hashed(i, 1, 7) * 600;
        const double y = hashed(i, 2, 7) * 800;
        p.setBrush(QColor(0, 0, 0, int(10 + hashed(i, 3, 7) * 30)));
        p.drawEllipse(QPointF(x, y), 1.5 + hashed(i, 4, 7) * 2.5, 1 + hashed(i, 5, 7) * 2);
    }
    // Spine shadow and the gold frames.
    QLinearGradient spine(0, 0, 60, 0);
    spine.setColorAt(0, QColor(0, 0, 0, 140));
    spine.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(0, 0, 60, 800), spine);
    // Without this the frames would be filled with the brush left over from the last grain spot.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(gold, 5));
    // The outer frame ends at (566, 764) and the inner one at (552, 750), which leaves 14 pixels
    // between them on each side. Both are centred on x = 306, the same x as the coin, so these
    // numbers have to move together.
    p.drawRect(QRectF(46, 36, 520, 728));
    p.setPen(QPen(gold, 2));
    p.drawRect(QRectF(60, 50, 492, 700));
    // Brass corners.
    p.setPen(QPen(brassDark, 2));
    p.setBrush(brass);
    // Only the right-hand corners get brass, as the spine is on the left. dy turns the curve
    // inwards: at the top it ends at (600, 90), at the bottom at (600, 710).
    for (const QPointF corner : { QPointF(600, 0), QPointF(600, 800) }) {
        QPainterPath piece;
        const double dy = corner.y() == 0 ? 1 : -1;
        piece.moveTo(corner);
        piece.lineTo(corner + QPointF(-90, 0));
        piece.quadTo(corner + QPointF(-40, dy * 30), corner + QPointF(0, dy * 90));
        piece.closeSubpath();
        p.drawPath(piece);
    }
    // The title box ends at y = 270, the coin spans 330 to 550 and the subtitle starts at 590, so
    // the three cannot run into each other while the text stays in its box.
    drawTitle(p, QRectF(80, 90, 450, 180), title, 52, goldLight);
    drawCoin(p, QPointF(306, 440), 110);
    QFont small(QStringLiteral("DejaVu Serif"));
    small.setItalic(true);
    small.setPixelSize(19);
    p.setFont(small);
    p.setPen(goldLight);
    p.drawText(QRectF(90, 590, 430, 140), Qt::AlignCenter | Qt::TextWordWrap, subtitle);
    return image;
}

// An isometric cube: the block.
void drawBlock(QPainter &p, QPointF top, double size, const QColor &light, const QColor &dark, int alpha = 255)
{
    // top is the rear corner of the lid, not the middle of the cube. With top (400, 120) and size
    // 110 the right corner is (495.7, 175), the lid's front corner (400, 230) and the lowest point
    // (400, 340), so the cube is twice its size in height.
    const QPointF right(size * 0.87, size * 0.5);
    const QPointF left(-size * 0.87, size * 0.5);
    const QPointF down(0, size);
    // These are copies, so setting the opacity leaves the shared palette colours alone.
    QColor lid = light.lighter(125), east = light, west = dark;
    lid.setAlpha(alpha);
    east.setAlpha(alpha);
    west.setAlpha(alpha);
    p.setPen(QPen(QColor(40, 25, 10, alpha), 1.5));
    p.setBrush(lid);
    p.drawPolygon(QPolygonF({ top, top + right, top + right + left, top + left }));
    p.setBrush(east);
    p.drawPolygon(QPolygonF({ top + right + left, top + right, top + right + down, top + right + left + down }));
    p.setBrush(west);
    p.drawPolygon(QPolygonF({ top + right + left, top + left, top + left + down, top + right + left + down }));
}

QImage genesis()
{
    QImage image(800, 500, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 500);
    sky.setColorAt(0, QColor(0x10, 0x0c, 0x1c));
    sky.setColorAt(1, QColor(0x3a, 0x24, 0x1c));
    p.fillRect(image.rect(), sky);
    for (int i = 0; i < 180; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 245, 220, int(60 + hashed(i, 1, 3) * 160)));
        p.drawEllipse(QPointF(hashed(i, 2, 3) * 800, hashed(i, 3, 3) * 300), 1.2, 1.2);
    }
    // The rays and the glow start here, behind the block that is drawn later over them.
    const QPointF centre(400, 215);
    // Rays of the first light.
    for (int i = 0; i < 24; ++i) {
        // Rays are 15 degrees apart and 0.1 radian wide, which leaves dark gaps between them.
        // Their length of 520 passes the farthest image corner, about 491 away, so no ray end
        // shows.
        const double angle = i * 2 * M_PI / 24 + 0.06;
        QPainterPath ray;
        ray.moveTo(centre);
        ray.lineTo(centre + QPointF(std::cos(angle - 0.05), std::sin(angle - 0.05)) * 520);
        ray.lineTo(centre + QPointF(std::cos(angle + 0.05), std::sin(angle + 0.05)) * 520);
        ray.closeSubpath();
        p.setBrush(QColor(247, 220, 132, i % 2 ? 28 : 16));
        p.drawPath(ray);
    }
    // The gradient's radius equals that of the circle it fills, so the glow fades to nothing at
    // the edge and shows no rim.
    QRadialGradient glow(centre, 200);
    glow.setColorAt(0, QColor(255, 236, 170, 200));
    glow.setColorAt(1, QColor(255, 236, 170, 0));
    p.setBrush(glow);
    p.drawEllipse(centre, 200, 200);
    // The empty ledger beneath.
    p.setPen(QPen(QColor(0x9a, 0x86, 0x60), 2));
    p.setBrush(parchment);
    QPainterPath pages;
    pages.moveTo(160, 420);
    pages.quadTo(280, 380, 400, 420);
    pages.quadTo(520, 380, 640, 420);
    pages.lineTo(640, 470);
    pages.quadTo(520, 430, 400, 470);
    pages.quadTo(280, 430, 160, 470);
    pages.closeSubpath();
    p.drawPath(pages);
    p.drawLine(QPointF(400, 420), QPointF(400, 470));
    // The blocks in the loop after this one shrink and fade to the right: sizes 39, 33 and 27 with
    // opacities 85, 60 and 35. A fourth would start at x = 880, outside the picture.
    drawBlock(p, QPointF(400, 120), 110, gold, goldDark);
    // Faint outlines of the blocks still to come.
    for (int i = 1; i <= 3; ++i)
        drawBlock(p,
            QPointF(400 + i * 120, 250 + i * 12),
            45 - i * 6,
            QColor(200, 180, 140),
            QColor(120, 100, 70),
            110 - i * 25);
    return image;
}

QImage miner()
{
    QImage image(800, 500, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(0x2a, 0x1d, 0x18));
    p.fillRect(QRectF(0, 400, 800, 100), QColor(0x3d, 0x2a, 0x1f));
    // Brick furnace.
    const QRectF furnace(420, 130, 300, 270);
    p.fillRect(furnace, QColor(0x7a, 0x3a, 0x26));
    p.setPen(QPen(QColor(0x4a, 0x22, 0x18), 2));
    // Nine rows of 30 fill the height of 270 exactly. Odd rows start half a brick further right,
    // so the upright joints are staggered.
    for (int row = 0; row < 9; ++row) {
        const double y = furnace.top() + row * 30;
        p.drawLine(QPointF(furnace.left(), y), QPointF(furnace.right(), y));
        for (double x = furnace.left() + (row % 2 ? 30 : 0); x < furnace.right(); x += 60)
            p.drawLine(QPointF(x, y), QPointF(x, y + 30));
    }
    // The glowing mouth, with sparks that are digits of a hash.
    const QRectF mouth(480, 250, 180, 120);
    QRadialGradient fire(mouth.center() + QPointF(0, 30), 120);
    fire.setColorAt(0, QColor(255, 240, 170));
    fire.setColorAt(0.5, QColor(255, 150, 40));
    fire.setColorAt(1, QColor(150, 40, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(fire);
    QPainterPath arch;
    arch.moveTo(mouth.bottomLeft());
    arch.lineTo(mouth.left(), mouth.top() + 50);
    // A quadratic curve rises only halfway to its control point. From 300 at the sides with the
    // control at 210, the arch peaks at y = 255, just inside the mouth rectangle.
    arch.quadTo(mouth.center().x(), mouth.top() - 40, mouth.right(), mouth.top() + 50);
    arch.lineTo(mouth.bottomRight());
    arch.closeSubpath();
    p.drawPath(arch);
    QFont digits(QStringLiteral("DejaVu Sans Mono"));
    digits.setPixelSize(14);
    p.setFont(digits);
    const QString hex = QStringLiteral("0123456789abcdef");
    for (int i = 0; i < 40; ++i) {
        p.setPen(QColor(255, 220, 120, int(80 + hashed(i, 1, 11) * 170)));
        const QPointF at(500 + hashed(i, 2, 11) * 140, 240 - hashed(i, 3, 11) * 200);
        p.drawText(at, QString(hex[int(hashed(i, 4, 11) * 16)]));
    }
    // Chimney and the electricity meter with its racing needle.
    p.fillRect(QRectF(640, 40, 50, 90), QColor(0x5c, 0x2c, 0x20));
    p.setPen(QPen(brassDark, 4));
    p.setBrush(parchment);
    p.drawEllipse(QPointF(120, 110), 55, 55);
    p.setPen(QPen(ink, 3));
    for (int i = 0; i < 9; ++i) {
        // With y pointing down, the nine ticks run from 144 degrees at the lower left over the top
        // to 36 degrees at the lower right, 31.5 degrees apart.
        const double angle = M_PI * (0.8 + i * 0.175);
        p.drawLine(QPointF(120, 110) + QPointF(std::cos(angle), std::sin(angle)) * 42,
            QPointF(120, 110) + QPointF(std::cos(angle), std::sin(angle)) * 50);
    }
    p.setPen(QPen(QColor(0xa0, 0x20, 0x10), 4, Qt::SolidLine, Qt::RoundCap));
    // The angle of -0.25 points right and slightly up, about four fifths along the scale. A length
    // of 40 stops just short of the ticks, which begin at 42.
    p.drawLine(QPointF(120, 110), QPointF(120 + 40 * std::cos(-0.25), 110 + 40 * std::sin(-0.25)));
    // The miner: a stooped figure with a pickaxe over his shoulder.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0x12, 0x0f));
    QPainterPath body;
    body.moveTo(250, 400);
    body.lineTo(270, 290);
    body.quadTo(300, 250, 340, 270);
    body.lineTo(360, 400);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QPointF(318, 235), 26, 26);
    // His lamp, lit by the furnace.
    p.setBrush(gold);
    p.drawEllipse(QPointF(336, 222), 7, 7);
    p.setPen(QPen(QColor(0x5a, 0x3b, 0x22), 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(250, 330), QPointF(380, 200));
    p.setPen(QPen(QColor(0x9a, 0x9a, 0xa0), 8, Qt::SolidLine, Qt::RoundCap));
    QPainterPath head;
    head.moveTo(345, 180);
    head.quadTo(380, 195, 400, 240);
    // The curve is open, and a brush would fill the area between its ends with the lamp's gold.
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
    // The glow of the fire on the floor.
    QRadialGradient floorGlow(QPointF(570, 400), 260);
    floorGlow.setColorAt(0, QColor(255, 160, 60, 90));
    floorGlow.setColorAt(1, QColor(255, 160, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(floorGlow);
    // The left edge at x = 300 lies 270 from the glow's centre, beyond its radius of 260, so no
    // edge shows there. Drawn last, the light also falls on the furnace's foot and the miner.
    p.drawRect(QRectF(300, 380, 500, 120));
    return image;
}

QImage otherShore()
{
    QImage image(800, 500, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 800, 0);
    sky.setColorAt(0, QColor(0xb8, 0x9c, 0x78));
    sky.setColorAt(1, QColor(0xf3, 0xe3, 0xb0));
    p.fillRect(image.rect(), sky);
    // A rising sun over the new shore.
    QRadialGradient sun(QPointF(690, 140), 120);
    sun.setColorAt(0, QColor(255, 250, 220));
    sun.setColorAt(0.4, QColor(255, 220, 130, 200));
    sun.setColorAt(1, QColor(255, 220, 130, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(690, 140), 120, 120);
    // The river.
    QLinearGradient water(0, 330, 0, 500);
    water.setColorAt(0, QColor(0x4f, 0x72, 0x80));
    water.setColorAt(1, QColor(0x27, 0x3f, 0x4a));
    p.fillRect(QRectF(0, 330, 800, 170), water);
    // Ripples may run under the land or past the right edge. The shores are painted afterwards and
    // cover the first, and the image clips the second.
    p.setPen(QPen(QColor(220, 235, 240, 90), 2));
    for (int i = 0; i < 30; ++i) {
        const double x = hashed(i, 1, 5) * 800;
        const double y = 350 + hashed(i, 2, 5) * 140;
        p.drawLine(QPointF(x, y), QPointF(x + 20 + hashed(i, 3, 5) * 30, y));
    }
    // The old shore, sepia and rocky; the new shore, green.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6b, 0x53, 0x3c));
    p.drawPolygon(
        QPolygonF({ QPointF(0, 250), QPointF(120, 260), QPointF(200, 330), QPointF(220, 500), QPointF(0, 500) }));
    p.setBrush(QColor(0x5e, 0x8a, 0x4a));
    p.drawPolygon(
        QPolygonF({ QPointF(800, 240), QPointF(680, 255), QPointF(600, 330), QPointF(580, 500), QPointF(800, 500) }));
    // The bridge: blocks along an arch, each tied to the next by a link.
    const int blocks = 11;
    QPointF previous;
    for (int i = 0; i < blocks; ++i) {
        const double t = double(i) / (blocks - 1);
        // t goes from 0 to 1, so the arch starts at (170, 300), peaks at (400, 190) and ends at
        // (630, 300). The loops for the blocks and the wallets repeat this formula and must change
        // with it.
        const QPointF at(170 + t * 460, 300 - std::sin(t * M_PI) * 110);
        if (i > 0) {
            p.setPen(QPen(brassDark, 4));
            p.drawLine(previous, at);
        }
        previous = at;
    }
    // A second pass, so that the blocks cover the ends of all the links.
    for (int i = 0; i < blocks; ++i) {
        const double t = double(i) / (blocks - 1);
        const QPointF at(170 + t * 460, 300 - std::sin(t * M_PI) * 110);
        const QColor face = i < blocks / 2 ? QColor(0x9a, 0x7a, 0x58) : QColor(0xc9, 0xa2, 0x45);
        // Raising the cube by its own size puts the front corner of its lid, the middle of its
        // outline, on the point where the links meet. Blocks 0 to 4 are sepia and 5 to 10 golden.
        drawBlock(p, at - QPointF(0, 22), 22, face, face.darker(150));
    }
    // Small wallets crossing from the old shore to the new.
    for (int i = 0; i < 4; ++i) {
        const double t = 0.18 + i * 0.2;
        // The extra 40 lifts the wallets clear of the blocks, whose tops reach 22 above the arch.
        const QPointF at(170 + t * 460, 300 - std::sin(t * M_PI) * 110 - 40);
        p.setPen(QPen(leatherDark, 2));
        p.setBrush(leather);
        p.drawRoundedRect(QRectF(at.x() - 14, at.y() - 12, 28, 20), 4, 4);
        p.setBrush(gold);
        p.drawEllipse(at + QPointF(8, -2), 3.5, 3.5);
    }
    return image;
}

bool save(const QImage &image, const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (image.save(path, "JPG", 88))
        return true;
    // The failure is reported here and only passed on as false, so the caller can go on with the
    // other pictures.
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // The covers carry text, which needs the font database of a GUI
    // application; the build runs it on the offscreen platform.
    QGuiApplication app(argc, argv);
    // Checked after app is made, because QGuiApplication removes the options it knows, such as
    // -platform, from argc and argv.
    if (argc != 3) {
        std::fprintf(stderr, "usage: zarn_bible_pictures FRONT.json OUTPUT_DIR\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    // Text that is not valid JSON gives an empty object, so it ends at the missing title check
    // below. The keys read are title, parts.old and parts.new, each an object with one string per
    // language.
    const QJsonObject front = QJsonDocument::fromJson(source.readAll()).object();
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    bool written = true;
    for (const QString &language : { QStringLiteral("cs"), QStringLiteral("en"), QStringLiteral("de") }) {
        const QString title = front.value(QStringLiteral("title")).toObject().value(language).toString();
        const QString subtitle = front.value(QStringLiteral("parts"))
                                     .toObject()
                                     .value(QStringLiteral("old"))
                                     .toObject()
                                     .value(language)
                                     .toString()
            + QStringLiteral(" · ")
            + front.value(QStringLiteral("parts"))
                  .toObject()
                  .value(QStringLiteral("new"))
                  .toObject()
                  .value(language)
                  .toString();
        if (title.isEmpty()) {
            std::fprintf(stderr, "%s has no title in %s\n", argv[1], qPrintable(language));
            // Stops at once: covers of earlier languages are already written, the chapter pictures
            // are not.
            return 1;
        }
        // save stands to the left of && so that it runs even when an earlier picture failed.
        // Swapped, the first failure would skip all later ones.
        written = save(cover(title, subtitle), folder, QStringLiteral("obalka-%1.jpg").arg(language)) && written;
    }
    written = save(genesis(), folder, QStringLiteral("file0.jpg")) && written;
    written = save(miner(), folder, QStringLiteral("file1.jpg")) && written;
    written = save(otherShore(), folder, QStringLiteral("druhy-breh.jpg")) && written;
    return written ? 0 : 1;
}
