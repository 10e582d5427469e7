// forms-gallery: shows the gallery window until it is closed, or with
// --screenshot FILE.png renders it, saves the picture and exits.

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "GalleryWindow.h"
#include "forms/qt/QtToolkit.h"

namespace {

// Lets the window system place, lay out and paint the shown window.
void settle()
{
    // The local loop quits itself after 300 ms and handles the queued show, layout and paint
    // events in the meantime; without it the grab would run before the window is painted.
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("forms-gallery"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Every control of the window models, shown through Qt."));
    options.addHelpOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the window to <file> (PNG) and exit."),
                                        QStringLiteral("file"));
    options.addOption(screenshot);
    options.process(app);

    forms::qt::QtToolkit tk;
    // This guard lives until main returns, so the window is created, shown, grabbed and unloaded
    // while it is in force.
    const forms::ScopedToolkit use(tk);
    const auto window = std::make_shared<gallery::GalleryWindow>();
    // When the window reports a change of Loaded and is no longer loaded, the event loop quits, so
    // closing the window ends app.exec().
    window->propertyChanged.connect([&](const forms::Change& c) {
        if (c.property == forms::Property::Loaded && !window->isLoaded())
            QCoreApplication::quit();
    });
    window->show();

    // Without --screenshot the window stays up until it is closed; the steps below run only to
    // take a picture.
    if (!options.isSet(screenshot))
        return app.exec();

    settle();
    QWidget* widget = tk.widgetOf(*window);
    const QString file = options.value(screenshot);
    // widgetOf may give null; that case and a failed save both end with status 1.
    if (!widget || !widget->grab().save(file, "PNG")) {
        std::fprintf(stderr, "forms-gallery: cannot save the picture to %s\n", file.toLocal8Bit().constData());
        return 1;
    }
    window->unload();
    return 0;
}
