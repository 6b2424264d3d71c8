#pragma once
#include <QDialog>
#include <string>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The About box: product name, build, maker and licence with their web addresses, and the
// credits of the libraries the program uses. Made once; shown without being modal and hidden
// again as often as the user asks.
class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* parent = nullptr);

  // ---- Controls (names are the language file's keys) ----
  QFrame *Panel1, *Panel2;
  QLabel *ProgramIcon, *ProductName, *LabelBuildText, *LabelBuild, *Copyright, *LabelWWWOrvex, *LabelDistText,
      *LabelDist, *LabelWWWDist;
  QFrame* Bevel1;
  QPlainTextEdit* MemoCredits;
  QPushButton* ButtonOk;

  // The program file whose version stamp the build label shows; the running executable unless a
  // test names another.
  std::string sExecutableName;

  // Runs on every showing: the build label from the program file's version stamp (empty when it
  // has none) and the credits, emptied and filled again, scrolled to their start.
  void FormShow();
  void LabelWWWOrvexClick();
  void LabelWWWDistClick();
  // Opens the web address in text: from the first "http://" (case-sensitive) to the end, after
  // leading and trailing blanks are removed. Without "http://" nothing happens; a failure to
  // open is not reported.
  void OpenLink(const std::string& text);
  // Hides the window; it can be shown again.
  void ButtonOkClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
