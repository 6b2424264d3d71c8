/*
 * Builds the window whose slider sets how strongly one picture covers the other. The buttons, the
 * animation timer, SetOpacity and closing all work by moving GaugeBarOpacity, and its change
 * handler alone passes the value on to OnOpacityChange. The direction of the animation lies behind
 * a pointer, so it can belong to another object and outlast a stop and restart. ShowBeside places
 * the window before showing it.
 */
#include "document/ui/FormOpacitySelect.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "app/MainWindowRules.h"
#include "document/OpacityAnimation.h"
#include "platform/widgets/GaugeBar.h"

namespace {

// A double-headed arrow between the two buttons, on a transparent ground.
QPixmap ArrowsPicture() {
  QPixmap picture(33, 14);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  // The shaft ends at 6 and 27, inside the heads, whose bases lie at 8 and 25, so no gap shows
  // between them.
  p.drawLine(QPointF(6, 7), QPointF(27, 7));
  QPainterPath heads;
  heads.addPolygon(QPolygonF({QPointF(1, 7), QPointF(8, 1), QPointF(8, 13), QPointF(1, 7)}));
  heads.addPolygon(QPolygonF({QPointF(32, 7), QPointF(25, 1), QPointF(25, 13), QPointF(32, 7)}));
  p.fillPath(heads, Qt::black);
  return picture;
}

// The parent owns the button. Both buttons share row and size; the first spans x 21 to 86 and the
// second starts at 131, which leaves room for the arrows at 92 to 125.
QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption, int x) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setGeometry(x, 55, 65, 22);
  return b;
}

}  // namespace

TFormOpacitySelect::TFormOpacitySelect(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("FormOpacitySelect");
  setWindowTitle("Compare before and after");
  setFixedSize(220, 120);

  // Lowered outside, raised inside.
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Panel1->setGeometry(rect());

  Bevel1 = new QFrame(Panel1);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(8, 12, 201, 78);

  GaugeBarOpacity = new TGaugeBar(Panel1);
  GaugeBarOpacity->setObjectName("GaugeBarOpacity");
  GaugeBarOpacity->setGeometry(21, 27, 175, 16);
  GaugeBarOpacity->SetMax(255);
  GaugeBarOpacity->SetMin(1);
  GaugeBarOpacity->SetPosition(255);
  // Assigned after the range and the starting position, so setting those up calls no handler.
  GaugeBarOpacity->OnChange = [this](TGaugeBar* s) { GaugeBarOpacityChange(s); };

  SpeedButtonOrig = SpeedButton(Panel1, "SpeedButtonOrig", "Original", 21);
  connect(SpeedButtonOrig, &QToolButton::clicked, this, [this] { SpeedButtonOrigClick(); });
  ImageArrows = new QLabel(Panel1);
  ImageArrows->setObjectName("ImageArrows");
  ImageArrows->setGeometry(92, 61, 33, 14);
  ImageArrows->setAlignment(Qt::AlignCenter);
  ImageArrows->setScaledContents(true);
  ImageArrows->setAttribute(Qt::WA_TranslucentBackground);
  ImageArrows->setPixmap(ArrowsPicture());
  SpeedButtonEdit = SpeedButton(Panel1, "SpeedButtonEdit", "Current", 131);
  connect(SpeedButtonEdit, &QToolButton::clicked, this, [this] { SpeedButtonEditClick(); });

  CheckBoxAnimate = new QCheckBox("Play animation", Panel1);
  CheckBoxAnimate->setObjectName("CheckBoxAnimate");
  CheckBoxAnimate->setGeometry(8, 96, 172, 17);
  // toggled, not clicked: a tick set by the program starts or stops the timer as well.
  connect(CheckBoxAnimate, &QCheckBox::toggled, this, [this] { CheckBoxAnimateClick(); });

  TimerAnimation = new QTimer(this);
  TimerAnimation->setObjectName("TimerAnimation");
  // In milliseconds: with 10 per step, the way from 255 down to 1 takes 26 steps, about 1.3
  // seconds.
  TimerAnimation->setInterval(50);
  connect(TimerAnimation, &QTimer::timeout, this, [this] { TimerAnimationTimer(); });
}

// The range of 1 to 255 set in the constructor fits the type, so the cast loses nothing.
uint8_t TFormOpacitySelect::Opacity() const { return static_cast<uint8_t>(GaugeBarOpacity->Position()); }

void TFormOpacitySelect::SetOpacity(int opacity) { GaugeBarOpacity->SetPosition(opacity); }

void TFormOpacitySelect::GaugeBarOpacityChange(TGaugeBar*) {
  // Calling an empty std::function would throw, and the callback may not be set yet.
  if (OnOpacityChange) OnOpacityChange(Opacity());
}

void TFormOpacitySelect::SpeedButtonOrigClick() { GaugeBarOpacity->SetPosition(1); }

void TFormOpacitySelect::SpeedButtonEditClick() { GaugeBarOpacity->SetPosition(255); }

void TFormOpacitySelect::CheckBoxAnimateClick() {
  if (CheckBoxAnimate->isChecked())
    TimerAnimation->start();
  else
    TimerAnimation->stop();
}

void TFormOpacitySelect::TimerAnimationTimer() {
  const TAnimationStep step = NextAnimationStep(GaugeBarOpacity->Position(), *FAnimationDirectionSign,
                                                GaugeBarOpacity->Min(), GaugeBarOpacity->Max());
  *FAnimationDirectionSign = step.DirectionSign;
  // Moved last, so that a callback reading AnimationDirectionSign already sees the new direction.
  GaugeBarOpacity->SetPosition(step.Position);
}

void TFormOpacitySelect::FormClose() {
  hide();
  // Clearing a set tick stops the timer through the toggled signal; when the tick was already
  // clear, no signal comes and none is needed.
  CheckBoxAnimate->setChecked(false);
  GaugeBarOpacity->SetPosition(255);
}

void TFormOpacitySelect::ShowBeside(const QWidget& mainWindow) {
  if (!FPlaced && mainWindow.screen()) {
    const QRect frame = mainWindow.frameGeometry(), area = mainWindow.screen()->availableGeometry();
    // Its frame is not known before it is shown: the main window's border stands in for it.
    const QSize border = frame.size() - mainWindow.size();
    // width() and height() leave out the window frame. With a main window of 800 by 600 in a frame
    // of 810 by 640, the size asked for is 230 by 160.
    const auto [x, y] =
        PlaceBeside({frame.x(), frame.y(), frame.width(), frame.height()}, width() + border.width(),
                    height() + border.height(), {area.x(), area.y(), area.width(), area.height()});
    move(x, y);
    // Set only after a placement, so a call that found no screen leaves the next one to try again.
    FPlaced = true;
  }
  show();
  raise();
}

void TFormOpacitySelect::closeEvent(QCloseEvent* event) {
  FormClose();
  // An accepted close hides the widget; it would delete it only with WA_DeleteOnClose, which is
  // not set here.
  event->accept();
}
