// Main window: the used-products page.
#include <QSaveFile>

#include "app/FormMain.h"
#include "document/UsedProductsReport.h"
#include "palette/PaletteFile.h"
#include "platform/core/Services.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"

void TFormMain::ActionShowUsedProductsExecute() {
  std::vector<std::string> captions;
  const int count = GetCategoryCount(sPaletteFileName);
  for (int i = 0; i < count; ++i)
    captions.push_back(i < CategoryButtons->CategoryCount()
                           ? CategoryButtons->Category(i)->Caption().toStdString()
                           : std::string());
  const std::string page = UsedProductsPage(HistoryRecord, iEditMaxCount, captions);

  // Written through a new file that replaces the old page only when complete.
  const std::string fileName = UsedProductsFileName(sTempPath);
  QSaveFile file(QString::fromStdString(fileName));
  const bool written = file.open(QIODevice::WriteOnly) &&
                       file.write(page.data(), qint64(page.size())) == qint64(page.size()) && file.commit();
  if (!written) {
    Services().MessageDlg("The list of used products cannot be written to \"" + fileName +
                              "\": " + file.errorString().toStdString() + ".",
                          TMsgDlgType::mtError, mbOK);
    return;
  }
  Services().ShellOpen(fileName);
}
