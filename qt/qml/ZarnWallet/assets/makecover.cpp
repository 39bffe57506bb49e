// Paints the book's cover: dark wine-red leather with a gold double border,
// gold corner ornaments and a gold cross in a circle in the upper third.
// Every random choice comes from fixed seeds, so the picture is the same on
// every run. Run through assets/make-cover, which builds and starts it.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// Builds the picture in layers on one QImage and writes it to the path given on the command line.
// leather() computes the base pixel by pixel from the noise functions; a QPainter then lays the
// hinge, the gold and a sheen over it. The shape functions only return outlines, which tool()
// turns into gold, and each layer covers the ones before, so the order of the calls in main
// matters. Several coordinates are plain pixels chosen for this size, so changing the two
// constants alone would leave the ornaments out of place.
constexpr int coverWidth = 720;
constexpr int coverHeight = 900;

// Integer hash turned into [0, 1); the seed picks an independent field.
double lattice(int x, int y, std::uint32_t seed)
{
    // Unsigned arithmetic wraps by definition, so overflow and negative coordinates are harmless
    // and give the same value everywhere.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 24 bits divided by 2 to the 24th stay just below 1.
    return double(h & 0xffffff) / double(0x1000000);
}

double smooth(double t)
{
    // The slope is zero at 0 and 1, so neighbouring noise cells join without a visible crease. An
    // input of 0.25 gives about 0.16, and 0.5 stays 0.5.
    return t * t * (3 - 2 * t);
}

// Value noise of one octave with the given cell size in pixels.
double valueNoise(double x, double y, double cell, std::uint32_t seed)
{
    const double fx = x / cell;
    const double fy = y / cell;
    // floor rather than a plain cast keeps the fraction within [0, 1) for negative positions too.
    // With a cell of 22, x = 100 lies in column 4, about 0.55 of the way to column 5.
    const int ix = int(std::floor(fx));
    const int iy = int(std::floor(fy));
    const double tx = smooth(fx - ix);
    const double ty = smooth(fy - iy);
    const double top = lattice(ix, iy, seed) * (1 - tx) + lattice(ix + 1, iy, seed) * tx;
    const double bottom = lattice(ix, iy + 1, seed) * (1 - tx) + lattice(ix + 1, iy + 1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

double fractal(double x, double y, double cell, int octaves, std::uint32_t seed)
{
    double sum = 0;
    double weight = 1;
    double total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(x, y, cell, seed + std::uint32_t(i)) * weight;
        total += weight;
        weight *= 0.5;
        cell *= 0.5;
    }
    return sum / total;
}

int clampByte(double v)
{
    // Rounded first and clamped after, as shade and wear may push a channel beyond what a byte
    // holds.
    return std::clamp(int(std::lround(v)), 0, 255);
}

// Leather: a wine-red base, a pebbled grain, wide scuffs and darker edges.
QImage leather()
{
    QImage image(coverWidth, coverHeight, QImage::Format_RGB32);
    const double cx = coverWidth * 0.52;
    const double cy = coverHeight * 0.45;
    const double reach = std::hypot(coverWidth * 0.55, coverHeight * 0.55);
    for (int y = 0; y < coverHeight; ++y) {
        // RGB32 stores one 32-bit pixel per QRgb, which makes this cast and the direct writes
        // below valid.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < coverWidth; ++x) {
            const double pebbles = valueNoise(x, y, 3.2, 11) * 0.6 + valueNoise(x, y, 1.6, 12) * 0.4;
            // The noise crosses 0.5 along winding lines, where this falls to 0. The small exponent
            // lifts values quickly on both sides, 0.1 already becoming about 0.45, so only narrow
            // dark lines remain.
            const double cracks = std::pow(std::abs(fractal(x, y, 22, 3, 21) - 0.5) * 2, 0.35);
            const double scuff = fractal(x, y, 180, 4, 31);
            // Falls from 1 at a point slightly right of and above the middle. At the top left
            // corner it is about 0.45, which scales the shade below by roughly 0.70.
            const double vignette = std::clamp(1.0 - std::pow(std::hypot(x - cx, y - cy) / reach, 2.2) * 0.75, 0.0, 1.0);
            double shade = 0.78 + (pebbles - 0.5) * 0.22 + (cracks - 0.75) * 0.18 + (scuff - 0.5) * 0.35;
            shade *= 0.45 + 0.55 * vignette;
            // A worn rim: the leather shows lighter where hands hold the book.
            const double edge = std::min({x, y, coverWidth - 1 - x, coverHeight - 1 - y}) / 14.0;
            // The rim is 14 pixels wide and fades linearly: at 7 pixels from the edge half the
            // effect is left. Further in, the noise is not computed at all.
            const double wear = edge < 1 ? (1 - edge) * 0.28 * fractal(x, y, 9, 2, 41) : 0;
            // Wear adds a tan tone on top of the red instead of scaling it, so the rim turns paler
            // and not just brighter. A shade of 0.78 without wear gives about 70, 20, 20.
            const double r = 90 * shade + 60 * wear;
            const double g = 25 * shade + 34 * wear;
            const double b = 26 * shade + 26 * wear;
            line[x] = qRgb(clampByte(r), clampByte(g), clampByte(b));
        }
    }
    return image;
}

QBrush goldBrush(const QRectF &area)
{
    // The gradient runs over the given area, not the shape. Shapes that share an area look lit by
    // one light, while a small area shows the full range of gold within itself.
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0.0, QColor(0xf6, 0xdc, 0x8f));
    gradient.setColorAt(0.35, QColor(0xd4, 0xa7, 0x4c));
    gradient.setColorAt(0.55, QColor(0xf0, 0xcf, 0x7c));
    gradient.setColorAt(1.0, QColor(0x9b, 0x6c, 0x27));
    return gradient;
}

// Gold tooling pressed into the leather: a dark shadow below and right, a
// thin light edge above and left, then the gold itself.
void tool(QPainter &painter, const QPainterPath &shape, const QRectF &area)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 4, 5, 150));
    // The shifted copies are painted first, so the gold covers all but the slivers that stick out.
    // Painting the gold earlier would dull it.
    painter.drawPath(QTransform::fromTranslate(2.2, 3.0).map(shape));
    painter.setBrush(QColor(255, 236, 180, 90));
    painter.drawPath(QTransform::fromTranslate(-1.0, -1.0).map(shape));
    painter.setBrush(goldBrush(area));
    painter.drawPath(shape);
    painter.restore();
}

QPainterPath stroked(const QPainterPath &path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // Gives the outline of the line as a fillable shape, which tool needs because it paints
    // without a pen.
    return stroker.createStroke(path);
}

QPainterPath frame(double inset, double radius)
{
    QPainterPath path;
    // The inset is the middle of the later stroke: 40 with a width of 5.5 covers 37.25 to 42.75
    // pixels from the edge.
    path.addRoundedRect(QRectF(inset, inset, coverWidth - 2 * inset, coverHeight - 2 * inset), radius, radius);
    return path;
}

// One corner flourish drawn for the top-left corner; the others are mirrors.
QPainterPath cornerFlourish()
{
    // The curves are laid out around the diagonal through (105, 105), so the ornament looks alike
    // from both sides of the corner. Nothing comes nearer to the edge than 62 pixels, which keeps
    // it inside the inner border.
    QPainterPath lines;
    lines.moveTo(70, 150);
    lines.cubicTo(70, 105, 80, 80, 105, 72);
    lines.cubicTo(125, 66, 140, 70, 150, 70);
    lines.moveTo(84, 128);
    lines.cubicTo(86, 100, 100, 86, 128, 84);
    lines.moveTo(105, 105);
    lines.cubicTo(120, 118, 132, 134, 134, 156);
    lines.moveTo(105, 105);
    lines.cubicTo(118, 120, 134, 132, 156, 134);
    QPainterPath shape = stroked(lines, 3.2);

    QPainterPath leaf;
    leaf.moveTo(92, 92);
    leaf.cubicTo(104, 84, 118, 88, 124, 98);
    leaf.cubicTo(114, 100, 102, 100, 92, 92);
    leaf.moveTo(92, 92);
    leaf.cubicTo(84, 104, 88, 118, 98, 124);
    leaf.cubicTo(100, 114, 100, 102, 92, 92);
    shape.addPath(leaf);

    // The two diamonds sit on the ends of the long outer curve, at (150, 70) and (70, 150), and
    // hide its round caps.
    QPainterPath diamond;
    diamond.moveTo(150, 62);
    diamond.lineTo(158, 70);
    diamond.lineTo(150, 78);
    diamond.lineTo(142, 70);
    diamond.closeSubpath();
    diamond.moveTo(62, 150);
    diamond.lineTo(70, 158);
    diamond.lineTo(78, 150);
    diamond.lineTo(70, 142);
    diamond.closeSubpath();
    shape.addPath(diamond);
    shape.addEllipse(QPointF(105, 105), 6, 6);
    // Merges the overlapping strokes, leaves and studs into one outline without crossing edges.
    return shape.simplified();
}

QPainterPath crossInCircle(QPointF centre, double radius)
{
    QPainterPath ring;
    ring.addEllipse(centre, radius, radius);
    ring.addEllipse(centre, radius - 7, radius - 7);
    QPainterPath outerRing;
    outerRing.addEllipse(centre, radius + 12, radius + 12);
    outerRing.addEllipse(centre, radius + 9.5, radius + 9.5);
    ring.addPath(outerRing);
    // Odd-even filling leaves the space between two circles as a band and the rest hollow. The
    // rule is copied into shape below. The cross lies inside four circles, so its own outline
    // makes five crossings and it is filled.
    ring.setFillRule(Qt::OddEvenFill);

    // A Latin cross with flared ends; the cross beam sits above the centre.
    const double bar = 13;
    const double flare = 9;
    // For radius 118 around y = 240, the cross runs from 138 to 342 with the beam near 207. Its
    // corners must stay within the inner circle of radius 111, or the overlap with the ring would
    // be cut out.
    const double top = centre.y() - radius + 16;
    const double bottom = centre.y() + radius - 16;
    const double beam = centre.y() - radius * 0.28;
    const double left = centre.x() - radius * 0.62;
    const double right = centre.x() + radius * 0.62;
    const double x = centre.x();
    QPainterPath cross;
    cross.moveTo(x - bar - flare, top);
    cross.lineTo(x + bar + flare, top);
    cross.lineTo(x + bar, top + 24);
    cross.lineTo(x + bar, beam - bar);
    cross.lineTo(right - 24, beam - bar);
    cross.lineTo(right, beam - bar - flare);
    cross.lineTo(right, beam + bar + flare);
    cross.lineTo(right - 24, beam + bar);
    cross.lineTo(x + bar, beam + bar);
    cross.lineTo(x + bar, bottom - 28);
    cross.lineTo(x + bar + flare, bottom);
    cross.lineTo(x - bar - flare, bottom);
    cross.lineTo(x - bar, bottom - 28);
    cross.lineTo(x - bar, beam + bar);
    cross.lineTo(left + 24, beam + bar);
    cross.lineTo(left, beam + bar + flare);
    cross.lineTo(left, beam - bar - flare);
    cross.lineTo(left + 24, beam - bar);
    cross.lineTo(x - bar, beam - bar);
    cross.lineTo(x - bar, top + 24);
    cross.closeSubpath();

    QPainterPath shape = ring;
    shape.addPath(cross);
    // Small studs around the ring, one every 30 degrees.
    for (int i = 0; i < 12; ++i) {
        const double angle = i * M_PI / 6;
        shape.addEllipse(QPointF(centre.x() + std::cos(angle) * (radius + 24), centre.y() + std::sin(angle) * (radius + 24)),
                         3.2, 3.2);
    }
    return shape;
}

QPainterPath bottomRule()
{
    QPainterPath line;
    // The two lines and the diamond are symmetric about x = 360, half the cover's width. The area
    // passed to tool in main repeats these limits and has to move with them.
    line.moveTo(230, 812);
    line.lineTo(336, 812);
    line.moveTo(384, 812);
    line.lineTo(490, 812);
    QPainterPath shape = stroked(line, 2.6);
    QPainterPath diamond;
    diamond.moveTo(360, 800);
    diamond.lineTo(372, 812);
    diamond.lineTo(360, 824);
    diamond.lineTo(348, 812);
    diamond.closeSubpath();
    shape.addPath(diamond);
    return shape;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // QGuiApplication has already removed the options Qt itself understands, such as -platform, so
    // only the output path should be left.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.jpg\n", argv[0]);
        return 2;
    }

    QImage cover = leather();
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::Antialiasing);

    // The hinge: a groove a finger's width from the spine.
    QLinearGradient hinge(0, 0, 46, 0);
    // The stops give a dark spine, a faint light ridge at about 32 pixels and the groove at about
    // 38. It is painted before the gold, so the outer border runs over it undimmed.
    hinge.setColorAt(0.0, QColor(10, 2, 3, 170));
    hinge.setColorAt(0.55, QColor(10, 2, 3, 40));
    hinge.setColorAt(0.7, QColor(255, 200, 170, 26));
    hinge.setColorAt(0.82, QColor(10, 2, 3, 110));
    hinge.setColorAt(1.0, QColor(10, 2, 3, 0));
    painter.fillRect(QRectF(0, 0, 46, coverHeight), hinge);

    const QRectF whole(0, 0, coverWidth, coverHeight);
    tool(painter, stroked(frame(40, 14), 5.5), whole);
    tool(painter, stroked(frame(56, 9), 2.2), whole);

    const QPainterPath flourish = cornerFlourish();
    // Mirrors across the cover's width, its height and both: x = 70 becomes 650 on the right. The
    // path is mapped rather than the painter, so shadow and highlight fall the same way in all
    // four corners.
    const QTransform corners[] = {
        QTransform(),
        QTransform(-1, 0, 0, 1, coverWidth, 0),
        QTransform(1, 0, 0, -1, 0, coverHeight),
        QTransform(-1, 0, 0, -1, coverWidth, coverHeight),
    };
    for (const QTransform &corner : corners)
        tool(painter, corner.map(flourish), whole);

    const QPointF centre(coverWidth / 2.0, 240);
    const QPainterPath emblem = crossInCircle(centre, 118);
    // Uses its own bounds, so the emblem shows the whole gradient instead of the middle part that
    // the full cover would give it.
    tool(painter, emblem, emblem.boundingRect());
    tool(painter, bottomRule(), QRectF(230, 800, 260, 24));

    // A faint sheen across the upper half, as on polished old leather.
    QRadialGradient sheen(QPointF(coverWidth * 0.42, coverHeight * 0.28), coverWidth * 0.7);
    // Painted last, so it tints the gold as well. It fades to nothing at 504 pixels from its
    // centre and leaves no edge.
    sheen.setColorAt(0.0, QColor(255, 210, 190, 22));
    sheen.setColorAt(1.0, QColor(255, 210, 190, 0));
    painter.fillRect(whole, sheen);
    // Painting has to be finished before the image is read for saving.
    painter.end();

    // Without a format Qt picks one from the file's suffix, so the name decides whether this is a
    // JPEG; 88 is the quality. A failed write exits with 1, wrong usage with 2.
    if (!cover.save(QString::fromLocal8Bit(argv[1]), nullptr, 88)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
