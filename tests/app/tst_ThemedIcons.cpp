// Action icons from the desktop's icon theme, with the drawn icons where the theme has none.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#include "app/ThemedIcons.h"
#include "support/Sandbox.h"

namespace {

// Both sides of a comparison pass through here at one size and one pixel format, since QImage
// equality also looks at the format.
QImage Picture(const QIcon& icon) { return icon.pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32); }

}  // namespace

class TestThemedIcons : public QObject {
  Q_OBJECT

  TSandbox box;

 private slots:
  void initTestCase() {
    // A theme of one icon, "document-open", in plain red.
    const QString theme = QString::fromStdString(box.Path()) + "KosmaraTest/";
    QVERIFY(QDir().mkpath(theme + "16x16/actions"));
    QFile index(theme + "index.theme");
    QVERIFY(index.open(QIODevice::WriteOnly));
    // The theme lookup searches just the directories listed here, so the entry must match the path
    // made above.
    index.write(
        "[Icon Theme]\nName=KosmaraTest\nDirectories=16x16/actions\n\n"
        "[16x16/actions]\nSize=16\nType=Fixed\n");
    // Closing flushes the index to disk before the theme is loaded from it.
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    QVERIFY(red.save(theme + "16x16/actions/document-open.png"));
    // Replaces the search paths, and the fallback below names the same theme, so icons installed
    // on the desktop cannot change the results.
    QIcon::setThemeSearchPaths({QString::fromStdString(box.Path())});
    QIcon::setFallbackThemeName("KosmaraTest");
    QIcon::setThemeName("KosmaraTest");
  }

  void themeIconIsTaken() {
    const QImage open = Picture(ThemedActionIcon(TActionIcon::Open));
    // qRgb gives alpha 255, so the pixel must be opaque as well as red.
    QCOMPARE(open.pixel(8, 8), qRgb(255, 0, 0));
    QVERIFY(open != Picture(ActionIcon(TActionIcon::Open)));
  }

  void drawnIconWhereTheThemeHasNone_data() {
    // The enum travels as int, a type QTest columns take without registration, and the test casts
    // it back.
    QTest::addColumn<int>("which");
    QTest::newRow("save, a theme name the theme lacks") << int(TActionIcon::Save);
    QTest::newRow("what's this") << int(TActionIcon::ContextHelp);
    QTest::newRow("comparison window, no theme name") << int(TActionIcon::ComparisonWindow);
    QTest::newRow("program icon") << int(TActionIcon::ProgramIcon);
  }
  void drawnIconWhereTheThemeHasNone() {
    QFETCH(int, which);
    const auto icon = static_cast<TActionIcon>(which);
    QCOMPARE(Picture(ThemedActionIcon(icon)), Picture(ActionIcon(icon)));
  }
};

QTEST_MAIN(TestThemedIcons)
#include "tst_ThemedIcons.moc"
