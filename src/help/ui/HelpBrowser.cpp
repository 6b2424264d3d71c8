/*
 * Lets QTextBrowser display topics that come out of a help file. Setting a "chm" address as source
 * makes Qt call loadResource for the page and then for its pictures and style sheets. Clicked
 * links go to FollowLink, which either sets a new source or hands the address to the desktop.
 */
#include "help/ui/HelpBrowser.h"

#include <QTextDocument>

#include "help/ChmFile.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"

namespace {
const QString kScheme = QStringLiteral("chm");
}

THelpBrowser::THelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  // The browser must not follow links by itself; FollowLink decides where each one goes.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { FollowLink(link); });
}

QUrl THelpBrowser::TopicUrl(const std::string& path) {
  QUrl url;
  url.setScheme(kScheme);
  const QString text = QString::fromStdString(path);
  const qsizetype hash = text.indexOf('#');
  // "/a.html#b" becomes path "/a.html" and fragment "b"; left in the path, the "#" would count as
  // part of the file name.
  url.setPath(hash < 0 ? text : text.left(hash));
  if (hash >= 0) url.setFragment(text.mid(hash + 1));
  return url;
}

void THelpBrowser::ShowTopic(const std::string& path) {
  setSource(TopicUrl(path), QTextDocument::HtmlResource);
}

std::string THelpBrowser::TopicPath() const {
  return source().scheme() == kScheme ? source().path().toStdString() : std::string();
}

void THelpBrowser::FollowLink(const QUrl& link) {
  // In "chm:/topics/a.html" a link to "b.html" becomes "chm:/topics/b.html".
  const QUrl target = source().resolved(link);
  if (target.scheme() == kScheme) {
    setSource(target, QTextDocument::HtmlResource);
    return;
  }
  const QString scheme = target.scheme().toLower();
  // Links of any other scheme do nothing.
  if (scheme == "http" || scheme == "https" || scheme == "mailto")
    Services().ShellOpen(target.toString().toStdString());
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  const QUrl url = source().resolved(name);
  if (url.scheme() != kScheme || !FFile) return {};
  std::string path = url.path().toStdString();
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  const std::optional<std::string> data = FFile->ReadFile(path);
  if (type == QTextDocument::HtmlResource) {
    if (!data)
      return QString("<html><body><p>%1 %2</p></body></html>")
          .arg(QString::fromStdString(MessageText("HelpTopicMissing", "This topic is not in the help file:"))
                   .toHtmlEscaped(),
               QString::fromStdString(path).toHtmlEscaped());
    return QString::fromUtf8(data->data(), qsizetype(data->size()));
  }
  // Only a missing topic gets a note; a missing picture or style sheet gives an empty value.
  if (!data) return {};
  return QByteArray(data->data(), qsizetype(data->size()));
}
