/*
 * Builds the About box once, with fixed positions, and refreshes its changing parts on each
 * showing. showEvent centres the window and calls FormShow, which writes the build number and the
 * credits. Mouse clicks on the two link labels arrive through eventFilter, whose handlers pass the
 * label's current text to OpenLink; that cuts out the address and hands it to the shell-open
 * service. The text on the label therefore decides what is opened, not the constant it was made
 * from.
 */
#include "help/ui/FormAbout.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextCursor>

#include "help/FileVersion.h"
#include "image/FreeImageMessages.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"

namespace {

// Kosmara is made by the Kosmara project and distributed as free software under the GPL;
// KOSMARA_HOMEPAGE comes from the build. The links open only "http://" addresses.
const char* const kProductName = "Kosmara";
const char* const kMaker = "Copyright \u00a9 The Kosmara project";
// The homepage macro must be a string literal, because it is joined to the prefix at compile time.
// OpenLink cuts the prefix off again.
const char* const kMakerWeb = "Internet: " KOSMARA_HOMEPAGE;
const char* const kDistribution = "Free software under the GNU GPL, version 3 or later";
const char* const kDistributionWeb = "http://www.gnu.org/licenses/gpl-3.0.html";

// The credits after FreeImage's own message: every library the program links, with its licence,
// and the acknowledgement the libjpeg licence asks for; keys of [Messages] with the English text.
struct TCreditLine {
  const char* Key;
  const char* English;
};
// The order here is the order of the paragraphs in the credits.
const TCreditLine kCredits[] = {
    {"CreditsQt", "This software uses the Qt library (https://www.qt.io) under the GNU LGPL, version 3."},
    {"CreditsJpeg",
     "This software is based in part on the work of the Independent JPEG Group (libjpeg-turbo)."},
    {"CreditsChm", "This software uses CHMLIB by Jed Wing under the GNU LGPL, version 2.1 or later."},
    {"CreditsFreeImage",
     "FreeImage, used here under the GNU GPL, version 3, reads and writes pictures with libpng, LibTIFF, "
     "zlib, OpenJPEG, LibRaw, OpenEXR with Imath, libwebp and jxrlib (JPEG XR), each under its own licence."},
};

// A label placed at left, top that takes the width its text needs (at least width) and the
// given height.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width,
                  int height) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  // Plain text keeps a "<" in a text from being read as markup.
  l->setTextFormat(Qt::PlainText);
  // The width is measured with the font inherited from parent at this moment, so a label that gets
  // a larger font later must be measured again.
  l->setGeometry(left, top, std::max(width, l->sizeHint().width()), height);
  return l;
}

// Gives a label the look of a link only; the clicks are caught by the dialog's event filter.
void MakeLink(QLabel* l) {
  l->setCursor(Qt::PointingHandCursor);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Qt::blue);
  l->setPalette(pal);
  QFont f = l->font();
  f.setUnderline(true);
  l->setFont(f);
}

}  // namespace

// /proc/self/exe is the Linux link to the running program, so the version is found wherever the
// program is installed.
TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent), sExecutableName("/proc/self/exe") {
  setObjectName("FormAbout");
  setWindowTitle("About");
  setModal(false);
  setFixedSize(428, 379);
  // Set before any child is made: the children inherit this font, and MakeLabel measures its texts
  // with it.
  QFont face = font();
  face.setPixelSize(11);
  setFont(face);

  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(8, 8, 401, 188);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QPalette black = Panel1->palette();
  // The labels on the panel inherit this colour, except the product name and the links, which set
  // blue for themselves.
  black.setColor(QPalette::WindowText, Qt::black);
  Panel1->setPalette(black);
  Panel2 = new QFrame(Panel1);
  Panel2->setObjectName("Panel2");
  Panel2->setGeometry(8, 8, 65, 65);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
  ProgramIcon = new QLabel(Panel2);
  ProgramIcon->setObjectName("ProgramIcon");
  ProgramIcon->setGeometry(4, 4, 56, 56);
  ProgramIcon->setAlignment(Qt::AlignCenter);

  ProductName = MakeLabel(Panel1, "ProductName", kProductName, 88, 8, 161, 20);
  QFont bold = ProductName->font();
  bold.setBold(true);
  bold.setPixelSize(16);
  ProductName->setFont(bold);
  // MakeLabel measured the name in the small dialog font; the bold 16-pixel font needs more room,
  // so the width is taken again.
  ProductName->resize(std::max(161, ProductName->sizeHint().width()), 20);
  QPalette blue = ProductName->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  ProductName->setPalette(blue);
  LabelBuildText = MakeLabel(Panel1, "LabelBuildText", "Build", 88, 33, 23, 13);
  // The number is a placeholder until FormShow writes the real one.
  LabelBuild = MakeLabel(Panel1, "LabelBuild", "0.0.0.0", 126, 33, 39, 13);
  // The maker and licence lines take the panel's width, so that a longer translation still fits.
  Copyright = MakeLabel(Panel1, "Copyright", QString::fromUtf8(kMaker), 8, 80, 385, 13);
  LabelWWWOrvex = MakeLabel(Panel1, "LabelWWWOrvex", kMakerWeb, 8, 96, 141, 13);
  MakeLink(LabelWWWOrvex);
  LabelDistText = MakeLabel(Panel1, "LabelDistText", "Distribution: ", 8, 130, 58, 13);
  LabelDist = MakeLabel(Panel1, "LabelDist", kDistribution, 8, 146, 385, 13);
  LabelWWWDist = MakeLabel(Panel1, "LabelWWWDist", kDistributionWeb, 8, 162, 99, 13);
  MakeLink(LabelWWWDist);
  // QLabel has no clicked signal, so the dialog watches the mouse events of both labels itself.
  for (QLabel* l : {LabelWWWOrvex, LabelWWWDist}) l->installEventFilter(this);

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setGeometry(8, 202, 401, 79);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  MemoCredits = new QPlainTextEdit(this);
  MemoCredits->setObjectName("MemoCredits");
  MemoCredits->setGeometry(16, 210, 385, 61);
  MemoCredits->setFrameShape(QFrame::NoFrame);
  // Read-only, not disabled: the text keeps the normal colour and can be scrolled and copied.
  MemoCredits->setReadOnly(true);
  // Must follow setReadOnly, which sets the interaction flags itself and would drop the keyboard
  // selection.
  MemoCredits->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  MemoCredits->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  MemoCredits->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  MemoCredits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette credits = MemoCredits->palette();
  // The memo takes the window's own colours, so the credits look like part of the dialog and not
  // like an input field.
  credits.setColor(QPalette::Base, credits.color(QPalette::Window));
  credits.setColor(QPalette::Text, credits.color(QPalette::WindowText));
  MemoCredits->setPalette(credits);

  ButtonOk = new QPushButton("Ok", this);
  ButtonOk->setObjectName("ButtonOk");
  ButtonOk->setGeometry(174, 338, 75, 25);
  connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
}

void TFormAbout::showEvent(QShowEvent* event) {
  // Spontaneous show events come from the window system, for example when a minimised window is
  // restored. They must neither move the window nor refill it.
  if (!event->spontaneous()) {
    // Puts the two centres on each other. An owner at 0,0 of 1000 x 800 pixels has its centre at
    // 499,399 and this box has its own at 213,189, so the box moves to 286,210. Without a parent
    // the position is left alone.
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    FormShow();
    // The button gets the focus on every showing, even if the credits had it when the box was
    // hidden, so the keyboard can close the box at once.
    ButtonOk->setFocus();
  }
  QDialog::showEvent(event);
}

void TFormAbout::FormShow() {
  LabelBuild->setText(QString::fromStdString(Sto_GetFmtFileVersion(sExecutableName, "%d.%d.%d.%d")));
  // The real number may be wider than the placeholder the label was sized for.
  LabelBuild->adjustSize();
  // The lines below are appended, so without this the credits would double with the second
  // showing.
  MemoCredits->clear();
  // FreeImage's own sentence, in the language's words where the language file has them.
  MemoCredits->appendPlainText(
      QString::fromStdString(MessageText("CreditsFreeImageOwn", FreeImageCopyrightMessage())));
  // An empty paragraph sets FreeImage's own message apart from the list.
  MemoCredits->appendPlainText(QString());
  for (const TCreditLine& line : kCredits)
    MemoCredits->appendPlainText(QString::fromStdString(MessageText(line.Key, line.English)));
  MemoCredits->moveCursor(QTextCursor::Start);
}

bool TFormAbout::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested first, because only a mouse event may be cast to QMouseEvent.
  if (event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == LabelWWWOrvex) LabelWWWOrvexClick();
    if (watched == LabelWWWDist) LabelWWWDistClick();
  }
  // The event is passed on, so the label still handles it as usual.
  return QDialog::eventFilter(watched, event);
}

void TFormAbout::LabelWWWOrvexClick() { OpenLink(LabelWWWOrvex->text().toStdString()); }

void TFormAbout::LabelWWWDistClick() { OpenLink(LabelWWWDist->text().toStdString()); }

void TFormAbout::OpenLink(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // A text that is empty or all blanks ends here; substr with npos as its start would throw.
  if (first == std::string::npos) return;
  const std::string trimmed = text.substr(first, text.find_last_not_of(' ') - first + 1);
  const size_t at = trimmed.find("http://");
  if (at == std::string::npos) return;
  Services().ShellOpen(trimmed.substr(at));
}

void TFormAbout::ButtonOkClick() { hide(); }
