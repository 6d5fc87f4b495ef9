// The static Qt for Windows: a window with a label and a button is shown, the button clicked and
// the label painted, on the platform the environment asks for (offscreen under Wine without a
// display). Exits 0 when all of that worked.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

// The label's picture holds more than its background colour: its text was drawn.
static bool HasText(const QImage& picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != picture.pixel(0, 0)) {
                return true;
            }
        }
    }
    return false;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel("Orbel Vistrel");
    auto* button = new QPushButton("Capture");
    layout->addWidget(label);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    QTimer::singleShot(0, &app, [&] {
        button->click();
        app.quit();
    });
    const int status = app.exec();

    const QImage picture = label->grab().toImage();
    const QByteArray wanted = qgetenv("QT_QPA_PLATFORM");
    const bool platform_ok = wanted.isEmpty() || wanted == QApplication::platformName().toUtf8();
    const bool text_drawn = !picture.isNull() && HasText(picture);
    std::printf("platform %s, event loop %d, clicks %d, label %dx%d, text drawn %s\n",
                qPrintable(QApplication::platformName()), status, clicks, picture.width(), picture.height(),
                text_drawn ? "yes" : "no");
    return status == 0 && platform_ok && clicks == 1 && text_drawn ? 0 : 1;
}
