// Text from files and paths shows as it stands. Qt takes text that begins like HTML for rich text
// and reads the files its tags name; here every such text names a 300-pixel picture, so a label
// or tool tip that took it for rich text would be as high as the picture.
#include <QCheckBox>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include "app/FormMain.h"
#include "app/KosmaraWindows.h"
#include "app/ToolBarButton.h"
#include "document/ui/FormOpacitySelect.h"
#include "help/ui/FormAbout.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/GaugeBar.h"
#include "support/ui/WindowFixture.h"

namespace {

// Taller than any line of text.
constexpr int kPictureHeight = 300;

// The height of the tool tip widget shows for a help event at pos; 0 when it shows none.
int ToolTipHeight(QWidget* widget, QPoint pos = QPoint(2, 2)) {
  QToolTip::hideText();
  QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
  QApplication::sendEvent(widget, &event);
  if (!QToolTip::isVisible()) return 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "qtooltip_label" && w->isVisible()) return w->sizeHint().height();
  return 0;
}

}  // namespace

class TestPlainText : public QObject, TWindowFixture {
  Q_OBJECT

  QString FOldFolder;

 private slots:
  void init() {
    SetUp();
    QImage(kPictureHeight, kPictureHeight, QImage::Format_RGB32)
        .save(QString::fromStdString(folder->File("big.png")));
    // File names cannot hold a "/": theirs name the picture beside them.
    FOldFolder = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder->Path()));
  }
  void cleanup() {
    QToolTip::hideText();
    TearDown();
    QDir::setCurrent(FOldFolder);
  }

  // Captions and hints of the language file, a product's name and a picture's file name.
  void labelsAndToolTipsShowFileTextAsItStands() {
    const std::string rich = "<img src=\"" + folder->File("big.png") + "\">";
    folder->Write("KSLang.ini",
                  "[FormMain]\n"
                  "FormMain.Caption=Kosmara [*]\n"
                  "FormMain.LabelZoom.Caption=" +
                      rich +
                      "\n"
                      "FormMain.GaugeBarZoom.Hint=" +
                      rich +
                      "\n"
                      "FormMain.ActionOpenImage.Caption=" +
                      rich +
                      "\n"
                      "FormMain.ActionSaveImage.Hint=" +
                      rich +
                      "\n"
                      "[FormOpacitySelect]\n"
                      "FormOpacitySelect.CheckBoxAnimate.Hint=" +
                      rich +
                      "\n"
                      "[FormAbout]\n"
                      "FormAbout.Copyright.Caption=" +
                      rich + "\n");
    folder->WritePalette("[Global]\nKey=0\n[Lipstick]\nCategory=1\nColor=$000000FF\nCaption=L\nName=" + rich +
                         "\n");
    const std::string picture = WorkingPortrait("<img src=big.png>.bmp");
    TFormMain* f = Start();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QVERIFY(OpenPicture(picture));
    windows->FormOpacitySelect()->show();
    windows->FormAbout()->show();

    QCOMPARE(Label(f, "LabelZoom")->text().toStdString(), rich);
    QCOMPARE(StatusPanel(f, 0)->text(), QString("<img src=big.png>.bmp"));
    QStringList rendered;  // every place that took the text for rich text
    const std::pair<const char*, QLabel*> labels[] = {{"slider caption", Label(f, "LabelZoom")},
                                                      {"status bar", StatusPanel(f, 0)},
                                                      {"About box", windows->FormAbout()->Copyright}};
    for (const auto& [what, label] : labels)
      if (label->sizeHint().height() >= kPictureHeight) rendered << what;

    const QRect product = CategoryList(f)->ItemRect(0, 0);
    const std::tuple<const char*, QWidget*, QPoint> tips[] = {
        {"hint of a control", Slider(f, "GaugeBarZoom"), QPoint(2, 2)},
        {"caption of an action", ToolButton(f, "ToolButtonOpen"), QPoint(2, 2)},
        {"hint of an action", ToolButton(f, "ToolButtonSave"), QPoint(2, 2)},
        {"hint in the comparison window", windows->FormOpacitySelect()->CheckBoxAnimate, QPoint(2, 2)},
        {"product name", CategoryList(f), product.center()}};
    for (const auto& [what, widget, pos] : tips) {
      const int height = ToolTipHeight(widget, pos);
      QVERIFY2(height > 0, what);
      if (height >= kPictureHeight) rendered << what;
    }
    // Qt takes "[*]" in a title for the mark of unsaved changes.
    if (f->windowHandle()->title() != "<img src=big.png>.bmp - Kosmara [*]")
      rendered << "title: " + f->windowHandle()->title();
    QVERIFY2(rendered.isEmpty(), qPrintable(rendered.join(", ")));
    windows->FormOpacitySelect()->hide();
    windows->FormAbout()->hide();
  }
};

QTEST_MAIN(TestPlainText)
#include "tst_PlainText.moc"
