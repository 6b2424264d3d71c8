#pragma once
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "help/ChmFile.h"

class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class THelpBrowser;

// The help window: the help file's table of contents on the left, the chosen topic on the right.
// Choosing an entry of the contents shows its topic; links between topics and pictures inside
// the file work in the topic view.
class TFormHelp : public QWidget {
  Q_OBJECT

 public:
  explicit TFormHelp(QWidget* parent = nullptr);
  ~TFormHelp() override;

  QSplitter* SplitterHelp;
  QTreeWidget* TreeContents;
  THelpBrowser* BrowserTopic;

  // (Re)reads the help file, fills the contents and takes the file's title as the window's. False
  // when it is missing, unreadable or damaged; the reason is in Error() (Damaged() tells the last
  // apart) and the window keeps nothing of an earlier file.
  bool OpenHelpFile(const std::string& fileName);
  const std::string& Error() const { return FFile.Error(); }
  bool Damaged() const { return FFile.Damaged(); }
  // Shows the window with the file's default topic (else the first topic of the contents).
  void ShowContents();
  // Shows the window with the topic mapped to the context number; a number that the file does not
  // map opens topic kFallbackContext, and when that is missing too, the default topic.
  void ShowContext(uint32_t context);

  // Path inside the help file of the topic shown, empty when none.
  std::string TopicPath() const;

  static constexpr uint32_t kFallbackContext = 1000;

 private:
  void ShowTopic(const std::string& path);
  void SelectContentsEntry(const std::string& path);
  void ContentsItemActivated(QTreeWidgetItem* item);

  TChmFile FFile;
  std::string FContentsFolder;  // folder of the contents file, for its relative topic names
};
