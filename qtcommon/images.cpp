// The main window's image list, drawn in code.

#include "qtcommon/images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace vk {

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled to the pixmap's size.

void DrawCross(QPainter& p, QPointF centre, double r) {
    // `r` is half the width of the cross: centre (8, 8) with r = 5 runs from 3 to 13 both ways.
    // The round caps add half the pen's width, 1.3, at each end.
    p.setPen(QPen(QColor(200, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-r, -r), centre + QPointF(r, r));
    p.drawLine(centre + QPointF(-r, r), centre + QPointF(r, -r));
}

void DrawTick(QPainter& p, QColor colour) {
    p.setPen(QPen(colour, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4}}));
}

// The top right corner is cut off by 3 units. For the usual page (2.5, 1.5, 11, 13) the cut goes
// from (10.5, 1.5) to (13.5, 4.5). Edges at half units let a pen of width 1 cover whole pixels at
// size 16. The pen and brush stay changed, so callers set their own afterwards.
void DrawPage(QPainter& p, QRectF r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(QColor(110, 110, 120), 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

void DrawFolder(QPainter& p, bool open) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(QRectF(1.5, 3.5, 6, 2.5));
    // The body starts at y = 5 while the tab reaches down to 6, so drawing it second hides the
    // tab's lower edge and joins the two.
    p.drawRect(QRectF(1.5, 5, 13, 8.5));
    if (open) {
        p.setBrush(QColor(252, 226, 130));
        // The front flap is slanted and covers the lower part of the body; its bottom edge stays
        // on the body's bottom line, y = 13.5.
        p.drawPolygon(QPolygonF({{3.5, 7.5}, {15.5, 7.5}, {13.5, 13.5}, {1.5, 13.5}}));
    }
}

void DrawDrive(QPainter& p) {
    p.setPen(QPen(QColor(80, 80, 90), 1));
    p.setBrush(QColor(200, 205, 215));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 60));
    p.drawEllipse(QRectF(11, 9, 2, 2));
}

// The outline points up and is laid out around (0, 0), so moving the origin to the grid's centre
// first makes it turn on the spot. Positive angles turn clockwise: 0 is up, 90 right, 180 down,
// -45 up and left. The save and restore keep the turned axes from reaching later drawing.
void DrawArrow(QPainter& p, double angleDegrees, QColor colour) {
    p.save();
    p.translate(8, 8);
    p.rotate(angleDegrees);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({{0, -7}, {6, -1}, {2.5, -1}, {2.5, 6.5}, {-2.5, 6.5}, {-2.5, -1}, {-6, -1}}));
    p.restore();
}

void DrawQuestionMark(QPainter& p, QRectF box, QColor colour) {
    QFont font("DejaVu Sans");
    font.setBold(true);
    // The size is in grid units, since the painter's scale applies to text too: a box 13 high
    // gives 26 pixels in a 32-pixel picture. The fraction is dropped because the font takes whole
    // pixels.
    font.setPixelSize(int(box.height()));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, "?");
}

void DrawDisk(QPainter& p) {
    p.setPen(QPen(QColor(30, 50, 110), 1));
    p.setBrush(QColor(60, 100, 190));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(QColor(190, 190, 200));
    p.drawRect(QRectF(4, 9.5, 8, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 100, 190));
    // The small blue slot lies on the white plate drawn above, so it has to come after it.
    p.drawRect(QRectF(9.5, 2.5, 1.5, 3));
}

void DrawHazard(QPainter& p) {
    p.setPen(QPen(QColor(90, 70, 0), 1));
    p.setBrush(QColor(250, 200, 0));
    p.drawRoundedRect(QRectF(3, 2.5, 10, 12), 1.5, 1.5);
    p.drawRect(QRectF(5.5, 1, 5, 1.5));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({{8, 5}, {11, 11}, {5, 11}}));
    p.setBrush(QColor(250, 200, 0));
    // A thin bar in the body's yellow, drawn over the black triangle so that it looks cut out.
    p.drawRect(QRectF(7.5, 7, 1, 2.2));
}

void DrawPower(QPainter& p) {
    p.setPen(QPen(QColor(200, 40, 40), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, -240 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
}

void DrawPlay(QPainter& p) {
    p.setPen(QPen(QColor(20, 110, 20), 1));
    p.setBrush(QColor(60, 180, 60));
    p.drawPolygon(QPolygonF({{3.5, 2}, {14, 8}, {3.5, 14}}));
}

void DrawClipboard(QPainter& p) {
    p.setPen(QPen(QColor(110, 80, 40), 1));
    p.setBrush(QColor(200, 160, 100));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 13), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 4.5, 8, 9.5));
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(5.5, 1.5, 5, 2.5));
    // Reuses the tick at three quarters of its size. Its corner (6.5, 12) lands at 2 + 4.875 =
    // 6.875 and 3 + 9 = 12, on the white sheet; the stroke shrinks as well, from 2.4 to 1.8.
    p.save();
    p.translate(2, 3);
    p.scale(0.75, 0.75);
    DrawTick(p, QColor(30, 150, 30));
    p.restore();
}

void DrawList(QPainter& p) {
    DrawPage(p, QRectF(2.5, 1.5, 11, 13));
    // Set after DrawPage, which leaves its own grey pen behind. The dots are as large as this pen
    // is wide.
    p.setPen(QPen(QColor(40, 90, 180), 1.2));
    for (double y : {5.0, 8.0, 11.0}) {
        p.drawPoint(QPointF(5, y));
        p.drawLine(QPointF(7, y), QPointF(11.5, y));
    }
}

void DrawHelpCircle(QPainter& p) {
    p.setPen(QPen(QColor(20, 70, 160), 1));
    p.setBrush(QColor(60, 130, 220));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    DrawQuestionMark(p, QRectF(1.5, 1.5, 13, 13), Qt::white);
}

void DrawPlus(QPainter& p) {
    p.setPen(QPen(QColor(20, 110, 20), 1));
    p.setBrush(QColor(60, 180, 60));
    // One outline of twelve corners instead of two crossed bars, whose borders would show as lines
    // through the middle.
    p.drawPolygon(QPolygonF(
        {{6, 2}, {10, 2}, {10, 6}, {14, 6}, {14, 10}, {10, 10}, {10, 14}, {6, 14}, {6, 10}, {2, 10}, {2, 6}, {6, 6}}));
}

void DrawRename(QPainter& p) {
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 4.5, 13, 7));
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(3.5, 8), QPointF(8, 8));
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.drawLine(QPointF(10.5, 2.5), QPointF(10.5, 13.5));
    p.drawLine(QPointF(9, 2.5), QPointF(12, 2.5));
    p.drawLine(QPointF(9, 13.5), QPointF(12, 13.5));
}

void DrawTools(QPainter& p) {
    p.setPen(QPen(QColor(110, 110, 120), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 13), QPointF(10, 6));
    p.setPen(QPen(QColor(110, 110, 120), 1));
    p.setBrush(QColor(170, 170, 180));
    p.drawEllipse(QRectF(8.5, 1.5, 6, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0));
    // Erases pixels back to transparent to cut a notch into the ring, so the background shows
    // through it. Normal mode must return before the red stroke, or that would erase too. The
    // stroke comes last so that the notch cannot cut into it.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawRect(QRectF(11, 0.5, 2, 4));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(180, 60, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 3), QPointF(12.5, 12.5));
}

void DrawGlobe(QPainter& p) {
    p.setPen(QPen(QColor(20, 90, 150), 1));
    p.setBrush(QColor(90, 170, 230));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    // The meridian is an outline only; a filled one would paint over the circle beneath it.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 160, 70));
    p.drawEllipse(QRectF(3, 4, 4, 3));
    p.drawEllipse(QRectF(9, 9, 4, 3));
}

void DrawHelpPage(QPainter& p) {
    DrawPage(p, QRectF(2.5, 1.5, 11, 13));
    DrawQuestionMark(p, QRectF(2.5, 3, 11, 11), QColor(30, 90, 190));
}

void DrawScroll(QPainter& p) {
    p.setPen(QPen(QColor(140, 110, 60), 1));
    p.setBrush(QColor(245, 230, 190));
    p.drawRect(QRectF(3.5, 2.5, 9, 11));
    p.setBrush(QColor(225, 200, 150));
    // The ellipses are drawn after the sheet to cover its top and bottom edges: the sheet spans y
    // = 2.5 to 13.5, the ellipses 1 to 4 and 12 to 15.
    p.drawEllipse(QRectF(1.5, 1, 13, 3));
    p.drawEllipse(QRectF(1.5, 12, 13, 3));
    p.setPen(QPen(QColor(120, 100, 70), 1));
    for (double y : {6.0, 8.0, 10.0})
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

void DrawConnected(QPainter& p) {
    DrawDrive(p);
    p.setPen(QPen(QColor(40, 130, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Uses the space above the drive, whose top edge is at y = 6.5, so the stem just meets it.
    p.drawLine(QPointF(8, 1), QPointF(8, 6.5));
    p.drawLine(QPointF(5.5, 3), QPointF(10.5, 3));
}

void DrawDriveCross(QPainter& p) {
    DrawDrive(p);
    DrawCross(p, QPointF(5, 4.5), 2.5);
}

void DrawPencils(QPainter& p) {
    const QColor colours[] = {QColor(220, 50, 50), QColor(50, 160, 60), QColor(50, 100, 210)};
    for (int i = 0; i < 3; ++i) {
        p.save();
        // The origin moves to the pencil's tip before turning, so the tips stay at x = 4, 8 and 12
        // on y = 14 while the bodies fan out at -15, 0 and 15 degrees. The body lies at negative
        // y, above the tip.
        p.translate(4 + i * 4, 14);
        p.rotate(-15 + i * 15);
        p.setPen(QPen(colours[i].darker(140), 0.8));
        p.setBrush(colours[i]);
        p.drawRect(QRectF(-1.5, -11, 3, 8));
        p.setBrush(QColor(240, 210, 160));
        p.drawPolygon(QPolygonF({{-1.5, -3}, {1.5, -3}, {0, 0}}));
        p.restore();
    }
}

void DrawScissors(QPainter& p) {
    p.setPen(QPen(QColor(110, 110, 120), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 1.5), QPointF(11, 10));
    p.drawLine(QPointF(12, 1.5), QPointF(5, 10));
    p.setPen(QPen(QColor(200, 40, 40), 1.6));
    // Keeps the two handles hollow. The blades cross at x = 8, so each leads to the handle on the
    // opposite side.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 10, 4.5, 4.5));
    p.drawEllipse(QRectF(10, 10, 4.5, 4.5));
}

// Maps each picture to its drawing, some sharing one routine with other angles or colours. There
// is no default case: a value without a case draws nothing and leaves the picture transparent, so
// a new enumerator needs its own case here.
void Paint(QPainter& p, TMainImage image) {
    switch (image) {
    case TMainImage::Disk:
        return DrawDisk(p);
    case TMainImage::Hazard:
        return DrawHazard(p);
    case TMainImage::RedTick:
        return DrawTick(p, QColor(200, 30, 30));
    case TMainImage::Power:
        return DrawPower(p);
    case TMainImage::FolderOpen:
        return DrawFolder(p, true);
    case TMainImage::RedCross:
        return DrawCross(p, QPointF(8, 8), 5);
    case TMainImage::Play:
        return DrawPlay(p);
    case TMainImage::ClipboardTick:
        return DrawClipboard(p);
    case TMainImage::BlankPage:
        return DrawPage(p, QRectF(2.5, 1.5, 11, 13));
    case TMainImage::List:
        return DrawList(p);
    case TMainImage::HelpCircle:
        return DrawHelpCircle(p);
    case TMainImage::FolderClosed:
        return DrawFolder(p, false);
    case TMainImage::GreenPlus:
        return DrawPlus(p);
    case TMainImage::Rename:
        return DrawRename(p);
    case TMainImage::ArrowUpLeft:
        return DrawArrow(p, -45, QColor(60, 130, 220));
    case TMainImage::Tools:
        return DrawTools(p);
    case TMainImage::Globe:
        return DrawGlobe(p);
    case TMainImage::HelpPage:
        return DrawHelpPage(p);
    case TMainImage::Scroll:
        return DrawScroll(p);
    case TMainImage::DriveConnected:
        return DrawConnected(p);
    case TMainImage::DriveCross:
        return DrawDriveCross(p);
    case TMainImage::ArrowDown:
        return DrawArrow(p, 180, QColor(60, 130, 220));
    case TMainImage::Pencils:
        return DrawPencils(p);
    case TMainImage::ArrowUp:
        return DrawArrow(p, 0, QColor(60, 130, 220));
    case TMainImage::Scissors:
        return DrawScissors(p);
    }
}

QPixmap Picture(TMainImage image, int size) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content. The transparent fill also gives it the alpha channel
    // that DrawTools needs for its cut-out.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Lets the drawing routines work in 0 to 16 whatever the size: at 24 pixels one grid unit is
    // 1.5 pixels, at 32 it is 2.
    p.scale(size / 16.0, size / 16.0);
    Paint(p, image);
    return pixmap;
}

} // namespace

// Each size is drawn afresh instead of being stretched from another, which keeps lines sharp.
// Nothing is cached, so every call paints all three again.
QIcon MainImage(TMainImage image) {
    QIcon icon;
    for (int size : {16, 24, 32})
        icon.addPixmap(Picture(image, size));
    return icon;
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap = Picture(TMainImage::Disk, size);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The scale belongs to a painter, not to the pixmap, so this second painter has to set the
        // 16-unit grid again.
        p.scale(size / 16.0, size / 16.0);
        // Shrinks the arrow into the lower right corner: its centre (8, 8) lands at 7 + 0.55 * 8 =
        // 11.4 and its tip reaches x = 15.25. The move must come before the shrinking, or the
        // offset would shrink too, from 7 to 3.85.
        p.translate(7, 7);
        p.scale(0.55, 0.55);
        DrawArrow(p, 90, QColor(60, 190, 60));
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace vk
