// Painting the program's icon and the convert button's icon at each size.
#include "ui/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quill::ui {
namespace {

// The arrow of the icon in a 48-unit box: a blue disc with a white arrow.
void PaintArrow(QPainter& p, const QRectF& disc) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x63, 0xb5));
    p.drawEllipse(disc);
    // The arrow is laid out on a disc 20 units wide, so it grows with the disc: 13 units long and
    // 12 high at the head.
    const double u = disc.width() / 20.0;
    const QPointF c = disc.center();
    QPainterPath arrow;
    arrow.moveTo(c + QPointF(-6 * u, -2 * u));
    arrow.lineTo(c + QPointF(1 * u, -2 * u));
    arrow.lineTo(c + QPointF(1 * u, -6 * u));
    arrow.lineTo(c + QPointF(7 * u, 0));
    arrow.lineTo(c + QPointF(1 * u, 6 * u));
    arrow.lineTo(c + QPointF(1 * u, 2 * u));
    arrow.lineTo(c + QPointF(-6 * u, 2 * u));
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

QPixmap PaintAppIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are in a 48-unit box, whatever the pixel size; at 96 pixels a unit
    // is two pixels.
    p.scale(size / 48.0, size / 48.0);
    // The sheet with a folded corner.
    QPainterPath sheet;
    sheet.moveTo(6, 3);
    sheet.lineTo(30, 3);
    sheet.lineTo(40, 13);
    sheet.lineTo(40, 45);
    sheet.lineTo(6, 45);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x2e, 0x6b, 0x3a), 1.5));
    p.setBrush(QColor(0xf7, 0xfb, 0xf6));
    p.drawPath(sheet);
    p.setBrush(QColor(0xcf, 0xe6, 0xc9));
    // Fills in the fold along the slanted edge from (30, 3) to (40, 13).
    p.drawPolygon(QPolygonF({QPointF(30, 3), QPointF(30, 13), QPointF(40, 13)}));
    // The ledger's header band and rows.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3b, 0x8c, 0x47));
    p.drawRect(QRectF(10, 16, 26, 5));
    p.setPen(QPen(QColor(0x7d, 0xb3, 0x84), 1));
    for (int y = 25; y <= 41; y += 4) p.drawLine(QPointF(10, y), QPointF(36, y));
    p.drawLine(QPointF(18, 21), QPointF(18, 41));
    // Painted last to lie over the sheet, whose right edge at 40 it overlaps up to 46. A width of
    // 20 makes the arrow's unit exactly 1.
    PaintArrow(p, QRectF(26, 26, 20, 20));
    return pixmap;
}

QPixmap PaintConvertIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // No scaling here, so these are real pixels, with a margin of one for the smoothed edge.
    PaintArrow(p, QRectF(1, 1, size - 2, size - 2));
    return pixmap;
}

}  // namespace

QIcon AppIcon() {
    QIcon icon;
    // Each size is drawn afresh from the shapes and not shrunk from a larger one. Pixmaps need the
    // GUI application object to exist before this is called.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(PaintAppIcon(size));
    return icon;
}

QIcon ConvertIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) icon.addPixmap(PaintConvertIcon(size));
    return icon;
}

}  // namespace quill::ui
