#pragma once
#include <QFileDialog>

// A folder dialog in which the user may also type a folder that does not exist: on accepting
// such a folder it asks (through the message service) whether to create it, creates it with
// its missing parents when confirmed and stays open otherwise.
class TFolderDialog : public QFileDialog {
  Q_OBJECT

 public:
  explicit TFolderDialog(QWidget* parent = nullptr);

 public slots:
  void accept() override;
};
