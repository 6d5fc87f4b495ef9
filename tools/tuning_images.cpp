// Draws the fine zoom button images of the Advanced page into resources/images/ (run once by
// hand; the PNG files are committed). Build: g++ -std=c++20 -fPIC tuning_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o tuning_images
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

const QColor INK(34, 58, 94);
const QColor ACCENT(232, 150, 40);

// A small magnifier with + or -, beside a scale of three ticks with one marked: a small step of
// the zoom rather than a continuous zoom.
QImage FineZoom(bool in)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    p.setPen(QPen(INK, 3));
    p.setBrush(QColor(220, 232, 248));
    p.drawEllipse(QPointF(18, 18), 11, 11);
    p.setPen(QPen(INK, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(26, 26), QPointF(34, 34));
    p.setPen(QPen(INK, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 18), QPointF(24, 18));
    if (in)
        p.drawLine(QPointF(18, 12), QPointF(18, 24));

    // The scale: three ticks, the step marked in the accent colour at the end it moves to.
    p.setPen(QPen(INK, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 43), QPointF(42, 43));
    for (const double x : {10.0, 24.0, 38.0})
        p.drawLine(QPointF(x, 39), QPointF(x, 46));
    p.setPen(Qt::NoPen);
    p.setBrush(ACCENT);
    const double marked = in ? 38.0 : 10.0;
    p.drawEllipse(QPointF(marked, 43), 4, 4);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? argv[1] : "resources/images";
    FineZoom(true).save(dir + "/tuning_fine_zoom_in.png");
    FineZoom(false).save(dir + "/tuning_fine_zoom_out.png");
    return 0;
}
