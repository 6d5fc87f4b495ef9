// Draws the station's button images and icon into resources/images/ (run once by hand; the
// PNG files are committed). Build: g++ -std=c++20 -fPIC draw_images.cpp $(pkg-config --cflags --libs Qt6Gui) -o
// draw_images
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cmath>

namespace {

const QColor INK(34, 58, 94);
const QColor ACCENT(232, 150, 40);

QImage Canvas(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A filled arrow pointing up, rotated by `degrees` (0 up, 90 right, 180 down, 270 left).
QImage Arrow(int degrees)
{
    QImage image = Canvas(48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(24, 24);
    p.rotate(degrees);
    QPainterPath path;
    path.moveTo(0, -18);
    path.lineTo(16, 2);
    path.lineTo(6, 2);
    path.lineTo(6, 17);
    path.lineTo(-6, 17);
    path.lineTo(-6, 2);
    path.lineTo(-16, 2);
    path.closeSubpath();
    p.setPen(QPen(INK.darker(130), 2));
    p.setBrush(INK);
    p.drawPath(path);
    return image;
}

// A magnifier with + or -.
QImage Zoom(bool in)
{
    QImage image = Canvas(48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(INK, 4));
    p.setBrush(QColor(220, 232, 248));
    p.drawEllipse(QPointF(20, 20), 13, 13);
    p.setPen(QPen(INK, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 30), QPointF(42, 42));
    p.setPen(QPen(INK, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13, 20), QPointF(27, 20));
    if (in)
        p.drawLine(QPointF(20, 13), QPointF(20, 27));
    return image;
}

// An iris: six blades around an opening; `open` widens the opening and brightens it.
QImage Iris(bool open)
{
    QImage image = Canvas(48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(24, 24);
    p.setPen(QPen(INK, 3));
    p.setBrush(open ? QColor(255, 226, 150) : QColor(70, 78, 96));
    p.drawEllipse(QPointF(0, 0), 20, 20);
    const double hole = open ? 10 : 4;
    p.setPen(QPen(INK, 2));
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3;
        p.drawLine(QPointF(hole * std::cos(a), hole * std::sin(a)),
                   QPointF(20 * std::cos(a + 0.9), 20 * std::sin(a + 0.9)));
    }
    p.setBrush(open ? QColor(255, 255, 255) : QColor(20, 20, 24));
    p.drawEllipse(QPointF(0, 0), hole, hole);
    if (open) {  // rays: brighter
        p.setPen(QPen(ACCENT, 3, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            p.drawLine(QPointF(21 * std::cos(a), 21 * std::sin(a)), QPointF(23.5 * std::cos(a), 23.5 * std::sin(a)));
        }
    }
    return image;
}

// The application icon: a camera lens over a badge, drawn on a 128-unit grid at 256 pixels, the
// largest size desktops show (the build scales it down for the smaller ones).
QImage AppIcon()
{
    constexpr int SIZE = 256;
    QImage image = Canvas(SIZE);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(SIZE / 128.0, SIZE / 128.0);
    p.setPen(QPen(INK, 5));
    p.setBrush(QColor(245, 247, 250));
    p.drawRoundedRect(QRectF(14, 22, 100, 84), 12, 12);
    p.setBrush(QColor(216, 228, 244));
    p.drawRect(QRectF(26, 40, 36, 46));
    p.setBrush(INK);
    p.drawEllipse(QPointF(44, 56), 8, 8);
    p.drawPie(QRectF(30, 66, 28, 26), 0, 180 * 16);
    p.setPen(QPen(INK, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(72, 50), QPointF(102, 50));
    p.drawLine(QPointF(72, 64), QPointF(96, 64));
    p.drawLine(QPointF(72, 78), QPointF(100, 78));
    p.setPen(QPen(INK, 5));
    p.setBrush(ACCENT);
    p.drawEllipse(QPointF(98, 30), 20, 20);
    p.setBrush(QColor(30, 34, 44));
    p.drawEllipse(QPointF(98, 30), 10, 10);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(94, 26), 3, 3);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? argv[1] : "resources/images";
    Arrow(0).save(dir + "/up.png");
    Arrow(180).save(dir + "/down.png");
    Arrow(270).save(dir + "/left.png");
    Arrow(90).save(dir + "/right.png");
    Zoom(true).save(dir + "/zoom_in.png");
    Zoom(false).save(dir + "/zoom_out.png");
    Iris(true).save(dir + "/iris.png");
    Iris(false).save(dir + "/darker.png");
    AppIcon().save(dir + "/icon.png");
    return 0;
}
