#pragma once
#include <QDialog>

#include "image/ImageSaver.h"

class QComboBox;
class QSpinBox;

// Extras > Save options: how JPEGs are written. The quality (1 to 100) and the colour sampling
// (the photograph's, 4:4:4, 4:2:2 or 4:2:0); its texts come from the language's messages.
class TSaveOptionsDialog : public QDialog {
 public:
  TSaveOptionsDialog(QWidget* parent, const TJpegSaveOptions& options);
  TJpegSaveOptions Options() const;

 private:
  QSpinBox* FQuality;
  QComboBox* FSampling;
};
