// Main window: the used-products page.
#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "document/UsedProductsReport.h"
#include "platform/core/Files.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"

void TFormMain::ActionShowUsedProductsExecute() {
  std::vector<std::string> captions;
  const int count = FPalette.CategoryCount();
  for (int i = 0; i < count; ++i)
    captions.push_back(i < CategoryButtons->CategoryCount()
                           ? CategoryButtons->Category(i)->Caption().toStdString()
                           : std::string());
  const std::string page = UsedProductsPage(FDocument.HistoryRecord, FDocument.EditMaxCount(), captions,
                                            MessageText("ProductLink", "Product on the web"));

  // Written through a new file that replaces the old page only when complete.
  const std::string fileName = UsedProductsFileName(FDocument.HistoryFolder());
  try {
    WriteFileAtomically(fileName, {page}, TLinkRule::Refuse);
  } catch (const EFileError& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::WriteReport, fileName), TMsgDlgType::mtError, mbOK);
    return;
  }
  // Without a program for web pages the command would otherwise do nothing visible.
  if (!Services().ShellOpen(fileName))
    Services().MessageDlg(FileMessage("ReportNotOpened",
                                      "No program was found to show the list of used products. The list is "
                                      "in this file:",
                                      fileName),
                          TMsgDlgType::mtInformation, mbOK);
}
