// Builds the generated part of the program's LANGUAGE folder: the flag
// pictures of the shipped languages, a neutral DefaultFlag.bmp, and
// English.lng written from the built-in English table (so English can be
// chosen again after another language). Run at build time:
//     gc20417-language-folder <output folder>

#include "lang/EnglishTexts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

// Every painter draws in these 48 by 32 pixel coordinates.
constexpr int kWidth = 48;
constexpr int kHeight = 32;

using Painter = std::function<void(QPainter&)>;

// Splits the flag into equal bands in the order given: left to right when Vertical, top to bottom
// when Horizontal. Three colours across 48 pixels give bands 16 wide, and a repeated colour makes
// its band wider.
void stripes(QPainter& p, std::initializer_list<QColor> colours, Qt::Orientation orientation)
{
    const int count = int(colours.size());
    int i = 0;
    for (const QColor& colour : colours) {
        if (orientation == Qt::Vertical)
            p.fillRect(QRectF(qreal(kWidth) * i / count, 0, qreal(kWidth) / count, kHeight), colour);
        else
            p.fillRect(QRectF(0, qreal(kHeight) * i / count, kWidth, qreal(kHeight) / count), colour);
        ++i;
    }
}

void unionFlag(QPainter& p)
{
    const QColor blue(1, 33, 105);
    const QColor red(200, 16, 46);
    p.fillRect(QRect(0, 0, kWidth, kHeight), blue);
    p.setRenderHint(QPainter::Antialiasing);
    // The white diagonals are drawn 6.5 wide and the red ones 2.2 wide on top, so each red line
    // keeps a white edge.
    p.setPen(QPen(Qt::white, 6.5));
    p.drawLine(QPointF(0, 0), QPointF(kWidth, kHeight));
    p.drawLine(QPointF(kWidth, 0), QPointF(0, kHeight));
    p.setPen(QPen(red, 2.2));
    p.drawLine(QPointF(0, 0), QPointF(kWidth, kHeight));
    p.drawLine(QPointF(kWidth, 0), QPointF(0, kHeight));
    // Antialiasing is off for the rectangles so the cross edges fall on whole pixels. The 10-wide
    // white bar centred at 24 spans columns 19 to 28, with red from 21 to 26.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(kWidth / 2 - 5, 0, 10, kHeight), Qt::white);
    p.fillRect(QRect(0, kHeight / 2 - 5, kWidth, 10), Qt::white);
    p.fillRect(QRect(kWidth / 2 - 3, 0, 6, kHeight), red);
    p.fillRect(QRect(0, kHeight / 2 - 3, kWidth, 6), red);
}

// A plain pale flag with a small globe: a language without its own picture.
void neutralFlag(QPainter& p)
{
    p.fillRect(QRect(0, 0, kWidth, kHeight), QColor(226, 228, 232));
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kWidth / 2.0, kHeight / 2.0);
    p.setPen(QPen(QColor(110, 118, 130), 1.4));
    p.setBrush(Qt::NoBrush);
    // Around the centre (24, 16), the circle has radius 10. The lines at ±5 have a half-width of
    // 8.7, because sqrt(10² − 5²) ≈ 8.66, so they end almost on the circle.
    p.drawEllipse(centre, 10, 10);
    p.drawEllipse(centre, 4.5, 10);
    p.drawLine(centre - QPointF(10, 0), centre + QPointF(10, 0));
    p.drawLine(centre - QPointF(0, 10), centre + QPointF(0, 10));
    p.drawLine(centre + QPointF(-8.7, -5), centre + QPointF(8.7, -5));
    p.drawLine(centre + QPointF(-8.7, 5), centre + QPointF(8.7, 5));
}

bool writeFlag(const QString& folder, const QString& name, const Painter& paint)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        paint(p);
        // A thin frame so pale stripes stand out from the window.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(120, 120, 120));
        p.setBrush(Qt::NoBrush);
        // With a one-pixel pen, drawRect covers width + 1 pixels, so kWidth − 1 puts the frame on
        // the last column and row.
        p.drawRect(QRect(0, 0, kWidth - 1, kHeight - 1));
    }
    const QString path = QDir(folder).filePath(name);
    // A failure is reported on stderr, and false lets main carry on with the other files but still
    // exit with 1.
    if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A text kept whole by the language loader: pilcrows guard blanks at either end.
QString fileText(const QString& text)
{
    // A first or last character at or below U+0020 would be trimmed by the loader, so the text is
    // wrapped in pilcrows: " OK" becomes "¶ OK¶". An empty text is written bare.
    const bool edgeBlank = !text.isEmpty() && (text.front().unicode() <= u' ' || text.back().unicode() <= u' ');
    return edgeBlank ? QStringLiteral("\u00B6") + text + QStringLiteral("\u00B6") : text;
}

bool writeEnglish(const QString& folder)
{
    // This UTF-8 byte-order mark makes decodeLanguageFile read the file as UTF-8. The header lines
    // do not start with "STR", so the loader skips them.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += "English texts of the configurator, written from its built-in table.\n"
             "Lines: STR<index> = <text>; a text between two pilcrows keeps its blanks.\n\n";
    for (const EnglishText& entry : englishTexts()) {
        bytes +=
            "STR" + QByteArray::number(entry.index) + " = " + fileText(QString::fromUtf8(entry.text)).toUtf8() + "\n";
    }
    // QSaveFile replaces English.lng only on commit, so a failed write leaves any earlier file
    // whole. A short write also counts as a failure.
    QSaveFile file(QDir(folder).filePath(QStringLiteral("English.lng")));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write English.lng: %s\n", qPrintable(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Exit code 2 means wrong usage, and 1 means a folder or file could not be written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const QList<std::pair<QString, Painter>> flags = {
        {QStringLiteral("Italiano.bmp"),
         [](QPainter& p) {
             stripes(p, {QColor(0, 140, 69), Qt::white, QColor(205, 33, 42)}, Qt::Vertical);
         }},
        {QStringLiteral("Deutsch.bmp"),
         [](QPainter& p) {
             stripes(p, {Qt::black, QColor(221, 0, 0), QColor(255, 206, 0)}, Qt::Horizontal);
         }},
        {QStringLiteral("Fran\u00E7ais.bmp"),
         [](QPainter& p) {
             stripes(p, {QColor(0, 35, 149), Qt::white, QColor(237, 41, 57)}, Qt::Vertical);
         }},
        {QStringLiteral("Espa\u00F1ol.bmp"),
         [](QPainter& p) {
             // Red, a yellow band twice as wide, red.
             const QColor red(198, 11, 30);
             stripes(p, {red, QColor(255, 196, 0), QColor(255, 196, 0), red}, Qt::Horizontal);
         }},
        {QStringLiteral("English.bmp"), unionFlag},
        {QStringLiteral("DefaultFlag.bmp"), neutralFlag},
    };
    bool ok = true;
    // The call comes before "&& ok" so every flag is still attempted after a failure; "ok &&
    // writeFlag" would skip the rest.
    for (const auto& [name, paint] : flags)
        ok = writeFlag(folder, name, paint) && ok;
    ok = writeEnglish(folder) && ok;
    return ok ? 0 : 1;
}
