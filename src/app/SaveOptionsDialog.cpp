/*
 * Builds the form from the given options and turns the widgets' state back into options on
 * request. The dialog stores nothing itself: OK and Cancel only set its result, and the caller
 * reads Options() afterwards.
 */
#include "app/SaveOptionsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include "platform/core/MessageTexts.h"

namespace {

QString Text(const char* key, const char* english) {
  return QString::fromStdString(MessageText(key, english));
}

// The sampling of each entry of the list after the first, which is the photograph's own.
const TChromaSampling kSamplings[] = {{1, 1}, {2, 1}, {2, 2}};

}  // namespace

TSaveOptionsDialog::TSaveOptionsDialog(QWidget* parent, const TJpegSaveOptions& options) : QDialog(parent) {
  setObjectName("SaveOptionsDialog");
  setWindowTitle(Text("SaveOptionsTitle", "Save options"));
  FQuality = new QSpinBox;
  FQuality->setObjectName("JpegQuality");
  // The range comes before the value: a new spin box ends at 99 and would cut a quality of 100.
  FQuality->setRange(1, 100);
  FQuality->setValue(options.Quality);
  FSampling = new QComboBox;
  FSampling->setObjectName("JpegSampling");
  FSampling->addItems({Text("SamplingAsPhoto", "As the photograph"),
                       Text("Sampling444", "4:4:4 (finest colour)"), Text("Sampling422", "4:2:2"),
                       Text("Sampling420", "4:2:0 (smallest file)")});
  // A sampling that matches no entry leaves the first one selected, the photograph's own.
  for (int i = 0; i < 3; ++i)
    if (options.Sampling == kSamplings[i]) FSampling->setCurrentIndex(i + 1);
  // The layout belongs to the dialog, which thereby becomes parent and owner of the widgets added
  // to it.
  auto* form = new QFormLayout(this);
  const auto label = [](const QString& text) {
    auto* l = new QLabel(text);
    // Plain text keeps characters such as < in a translated message from being read as markup.
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  form->addRow(label(Text("JpegQualityLabel", "JPEG quality:")), FQuality);
  form->addRow(label(Text("JpegSamplingLabel", "JPEG colour sampling:")), FSampling);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

TJpegSaveOptions TSaveOptionsDialog::Options() const {
  TJpegSaveOptions options;
  options.Quality = FQuality->value();
  // Entry 3 gives kSamplings[2], which is {2, 2}; entry 0, or no selection, keeps the default
  // sampling.
  if (const int i = FSampling->currentIndex(); i >= 1 && i <= 3) options.Sampling = kSamplings[i - 1];
  return options;
}
