#include "app/Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kInk(70, 70, 70);
const QColor kPaper(255, 255, 255);
const QColor kBlue(41, 98, 176);
const QColor kGreen(46, 139, 66);
const QColor kRed(196, 52, 44);
const QColor kAmber(236, 170, 40);
const QColor kOrange(255, 128, 0);

QPen pen(const QColor& colour, qreal width = 2.2)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void sheet(QPainter& p, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 6, r.top());
    path.lineTo(r.right(), r.top() + 6);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - 6, r.top()), QPointF(r.right() - 6, r.top() + 6));
    p.drawLine(QPointF(r.right() - 6, r.top() + 6), QPointF(r.right(), r.top() + 6));
}

void badge(QPainter& p, const QPointF& centre, const QColor& colour, bool plus)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, 7, 7);
    p.setPen(pen(kPaper, 2.4));
    p.drawLine(centre + QPointF(-3.5, 0), centre + QPointF(3.5, 0));
    if (plus)
        p.drawLine(centre + QPointF(0, -3.5), centre + QPointF(0, 3.5));
}

void grid(QPainter& p, const QRectF& r, int rows)
{
    p.setPen(pen(kInk, 1.4));
    p.setBrush(kPaper);
    p.drawRect(r);
    const qreal rowHeight = r.height() / rows;
    p.fillRect(QRectF(r.left() + 0.7, r.top() + 0.7, r.width() - 1.4, rowHeight - 0.7), kBlue);
    for (int i = 1; i < rows; ++i)
        p.drawLine(QPointF(r.left(), r.top() + i * rowHeight), QPointF(r.right(), r.top() + i * rowHeight));
    p.drawLine(QPointF(r.left() + r.width() / 3, r.top()), QPointF(r.left() + r.width() / 3, r.bottom()));
}

void arrow(QPainter& p, bool right)
{
    p.setPen(pen(kBlue, 3.2));
    const qreal dir = right ? 1 : -1;
    p.drawLine(QPointF(16 - 9 * dir, 16), QPointF(16 + 8 * dir, 16));
    p.drawLine(QPointF(16 + 8 * dir, 16), QPointF(16 + 1 * dir, 9));
    p.drawLine(QPointF(16 + 8 * dir, 16), QPointF(16 + 1 * dir, 23));
}

// Paints one picture in a 32 x 32 box.
void paintIcon(QPainter& p, IconKind kind)
{
    switch (kind) {
    case IconKind::NewConfiguration:
        sheet(p, QRectF(6, 3, 18, 24));
        badge(p, QPointF(23, 23), kGreen, true);
        break;
    case IconKind::OpenConfiguration: {
        p.setPen(pen(QColor(150, 100, 20), 1.6));
        p.setBrush(kAmber);
        QPainterPath back;
        back.moveTo(3, 8);
        back.lineTo(12, 8);
        back.lineTo(15, 11);
        back.lineTo(28, 11);
        back.lineTo(28, 26);
        back.lineTo(3, 26);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(QColor(250, 205, 100));
        QPainterPath front;
        front.moveTo(3, 26);
        front.lineTo(7, 15);
        front.lineTo(31, 15);
        front.lineTo(28, 26);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case IconKind::Communication: {
        const QPointF a(7, 8), b(25, 8), c(16, 24);
        p.setPen(pen(kInk, 2));
        p.drawLine(a, b);
        p.drawLine(a, c);
        p.drawLine(b, c);
        p.setPen(pen(kPaper, 1.5));
        p.setBrush(kBlue);
        for (const QPointF& node : {a, b, c})
            p.drawEllipse(node, 5, 5);
        break;
    }
    case IconKind::S7Access:
        grid(p, QRectF(4, 5, 24, 22), 4);
        break;
    case IconKind::UpdateDevice: {
        p.setPen(pen(kInk, 1.6));
        p.setBrush(QColor(90, 90, 96));
        p.drawRoundedRect(QRectF(6, 17, 20, 11), 2, 2);
        p.setPen(pen(QColor(120, 220, 120), 1.6));
        p.drawLine(QPointF(10, 22.5), QPointF(14, 22.5));
        p.setPen(pen(kGreen, 3.2));
        p.drawLine(QPointF(16, 2), QPointF(16, 13));
        p.drawLine(QPointF(16, 13), QPointF(10.5, 7.5));
        p.drawLine(QPointF(16, 13), QPointF(21.5, 7.5));
        break;
    }
    case IconKind::Information:
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(16, 9.5), 2.3, 2.3);
        p.drawRoundedRect(QRectF(14, 13.5, 4, 11.5), 1.5, 1.5);
        break;
    case IconKind::Options: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(95, 100, 110));
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            QTransform t;
            t.translate(16, 16);
            t.rotate(i * 45);
            gear.addPolygon(t.map(QPolygonF(QRectF(-3, -14, 6, 8))));
        }
        gear.addEllipse(QPointF(16, 16), 10, 10);
        p.drawPath(gear.simplified());
        p.setBrush(QColor(248, 247, 237));
        p.drawEllipse(QPointF(16, 16), 4.2, 4.2);
        break;
    }
    case IconKind::Close:
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(16, 16), 13, 13);
        p.setPen(pen(kPaper, 2.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9.5, 9.5, 13, 13), 120 * 16, 300 * 16);
        p.drawLine(QPointF(16, 7.5), QPointF(16, 15.5));
        break;
    case IconKind::Ok:
        p.setPen(pen(kGreen, 3.6));
        p.drawLine(QPointF(6, 17), QPointF(13, 24));
        p.drawLine(QPointF(13, 24), QPointF(26, 8));
        break;
    case IconKind::Cancel:
        p.setPen(pen(kRed, 3.6));
        p.drawLine(QPointF(8, 8), QPointF(24, 24));
        p.drawLine(QPointF(24, 8), QPointF(8, 24));
        break;
    case IconKind::DeleteRow:
        grid(p, QRectF(3, 4, 22, 18), 3);
        badge(p, QPointF(23, 23), kRed, false);
        break;
    case IconKind::InsertRow:
        grid(p, QRectF(3, 4, 22, 18), 3);
        badge(p, QPointF(23, 23), kGreen, true);
        break;
    case IconKind::CopyRow:
        sheet(p, QRectF(4, 3, 15, 19));
        sheet(p, QRectF(13, 10, 15, 19));
        break;
    case IconKind::PasteRow:
        p.setPen(pen(QColor(120, 80, 30), 1.6));
        p.setBrush(QColor(196, 150, 90));
        p.drawRoundedRect(QRectF(5, 5, 18, 23), 2, 2);
        p.setBrush(QColor(160, 160, 160));
        p.drawRoundedRect(QRectF(10, 2.5, 8, 5), 1.5, 1.5);
        sheet(p, QRectF(14, 12, 14, 17));
        break;
    case IconKind::ExportList:
    case IconKind::ImportList: {
        // A list sheet with a green arrow leaving it (export) or entering it.
        grid(p, QRectF(3, 4, 18, 22), 4);
        const bool out = kind == IconKind::ExportList;
        p.setPen(pen(kGreen, 3));
        const qreal from = out ? 16 : 30;
        const qreal to = out ? 29 : 17;
        const qreal head = out ? -5 : 5;
        p.drawLine(QPointF(from, 21), QPointF(to, 21));
        p.drawLine(QPointF(to, 21), QPointF(to + head, 16));
        p.drawLine(QPointF(to, 21), QPointF(to + head, 26));
        break;
    }
    case IconKind::DataMap: {
        // A grid of byte cells, some filled, two in red.
        p.setPen(pen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3.5, 5.5, 25, 21));
        const QColor fills[] = {kBlue, kBlue, kGreen, kAmber, kRed, kRed};
        for (int i = 0; i < 6; ++i)
            p.fillRect(QRectF(5 + (i % 3) * 7.7, 7 + (i / 3) * 6.5, 6.5, 5.5), fills[i]);
        p.fillRect(QRectF(5, 20, 6.5, 5), kGreen);
        break;
    }
    case IconKind::Report: {
        // A printed sheet: a heading, lines of text and a small table.
        sheet(p, QRectF(6, 3, 20, 26));
        p.setPen(pen(kBlue, 2.2));
        p.drawLine(QPointF(9.5, 9), QPointF(18, 9));
        p.setPen(pen(kInk, 1.2));
        for (qreal y : {13.5, 16.5})
            p.drawLine(QPointF(9.5, y), QPointF(22.5, y));
        p.fillRect(QRectF(9.5, 19.5, 13, 6), kGreen);
        p.setPen(pen(kPaper, 0.9));
        p.drawLine(QPointF(9.5, 22.5), QPointF(22.5, 22.5));
        p.drawLine(QPointF(14, 19.5), QPointF(14, 25.5));
        break;
    }
    case IconKind::Previous:
        arrow(p, false);
        break;
    case IconKind::Next:
        arrow(p, true);
        break;
    case IconKind::CheckUpdate:
        p.setPen(pen(kBlue, 3));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawPolygon(QPolygonF({QPointF(21, 2.5), QPointF(27.5, 8.5), QPointF(19, 11)}));
        break;
    case IconKind::Logo:
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
        p.setBrush(kPaper);
        p.drawRoundedRect(QRectF(8, 8, 16, 5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(8, 14, 12, 4), 1.5, 1.5);
        p.drawRoundedRect(QRectF(8, 19.5, 16, 5), 1.5, 1.5);
        break;
    }
}

class PaintedIconEngine : public QIconEngine
{
public:
    explicit PaintedIconEngine(IconKind kind) : m_kind(kind) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 32.0, rect.height() / 32.0);
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        paintIcon(*painter, m_kind);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    QIconEngine* clone() const override { return new PaintedIconEngine(m_kind); }

private:
    IconKind m_kind;
};

} // namespace

QIcon programIcon(IconKind kind)
{
    return QIcon(new PaintedIconEngine(kind));
}
