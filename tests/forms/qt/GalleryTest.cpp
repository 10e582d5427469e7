// The gallery program renders its window to a picture: every control with
// Chinese texts, the grid's ivory locked cells among white ones.

#include <gtest/gtest.h>

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

TEST(Gallery, SavesAPictureOfTheWindowAndExits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("gallery.png"));
    QProcess gallery;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    gallery.setProcessEnvironment(env);
    gallery.start(QStringLiteral(FORMS_GALLERY), {QStringLiteral("--screenshot"), file});
    ASSERT_TRUE(gallery.waitForFinished(60000)) << "forms-gallery did not exit";
    EXPECT_EQ(gallery.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();

    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_GT(QFileInfo(file).size(), 20000);
    QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    // The window's design size, 10920 x 6000 twips, at the offscreen screen's resolution.
    EXPECT_GT(picture.width(), 600);
    EXPECT_GT(picture.height(), 300);

    // The locked cells are ivory, the open ones white, the note pale yellow;
    // and there is text: dark pixels in quantity.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    int ivory = 0;
    int yellow = 0;
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            ivory += c == QColor(255, 255, 240) ? 1 : 0;
            yellow += c == QColor(255, 250, 205) ? 1 : 0;
            dark += c.lightness() < 80 ? 1 : 0;
        }
    EXPECT_GT(ivory, 5000);
    EXPECT_GT(yellow, 5000);
    EXPECT_GT(dark, 3000);
}

}  // namespace
