#include "help/ui/FormAbout.h"

#include <QLabel>
#include <QPushButton>

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("FormAbout");
  setWindowTitle("About");
  setFixedSize(428, 379);
  auto* name = new QLabel("Kosmara", this);
  name->setObjectName("ProductName");
  name->setGeometry(88, 8, 200, 20);
  auto* ok = new QPushButton("Ok", this);
  ok->setObjectName("ButtonOk");
  ok->setGeometry(174, 338, 75, 25);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
