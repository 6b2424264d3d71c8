// Main window: pictures dropped from the desktop's file manager.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include "app/FormMain.h"

namespace {

// The local file of a drag that carries exactly one, else an empty string.
QString SingleLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return {};
  return urls.front().toLocalFile();
}

}  // namespace

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
  if (!SingleLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFormMain::dragMoveEvent(QDragMoveEvent* event) {
  if (!SingleLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TFormMain::dropEvent(QDropEvent* event) {
  const QString file = SingleLocalFile(event->mimeData());
  if (file.isEmpty()) return;
  event->acceptProposedAction();
  // The file manager waits for the drop to end; the question and the open come after it.
  const std::string path = QFile::encodeName(file).toStdString();
  QTimer::singleShot(0, this, [this, path] { OpenDroppedPicture(path); });
}

void TFormMain::OpenDroppedPicture(const std::string& FileName) {
  if (FormCloseQuery()) OpenChosenPicture(FileName);
}
