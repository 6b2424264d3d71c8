#pragma once
#include <QTextBrowser>

class TChmFile;

// Shows the topics of a compiled help file. Addresses inside the file have the scheme "chm" and
// the file's absolute path ("chm:/topics/open.html"); pictures, style sheets and links are
// resolved against the shown topic and read from the file. Links to web or mail addresses go to
// the desktop through the shell-open service; a link to a topic that the file lacks shows a short
// note in its place.
class THelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit THelpBrowser(QWidget* parent = nullptr);

  // The file to read from; not owned, may be null (then nothing can be shown).
  void SetHelpFile(const TChmFile* file) { FFile = file; }
  // path: absolute path inside the help file, an optional fragment ("#part") kept.
  void ShowTopic(const std::string& path);
  // Path inside the help file of the shown topic, without fragment; empty when none is shown.
  std::string TopicPath() const;

  static QUrl TopicUrl(const std::string& path);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  void FollowLink(const QUrl& link);

  const TChmFile* FFile = nullptr;
};
