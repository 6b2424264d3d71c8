#pragma once
#include <QDialog>

// The About box: product name, build and credits.
class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* parent = nullptr);
};
