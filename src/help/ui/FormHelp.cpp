/*
 * Shows a help file as a contents tree beside a topic view. OpenHelpFile reads the file and stores
 * in each tree item the absolute path of its topic; clicks on the tree, ShowContents and
 * ShowContext all lead to the browser's ShowTopic with such a path. The last two go through this
 * window's own ShowTopic, which also marks the matching entry and brings the window to the front.
 * The file object belongs to the window and is lent to the browser, so both read the same open
 * file.
 */
#include "help/ui/FormHelp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <vector>

#include "help/HelpContents.h"
#include "help/ui/HelpBrowser.h"
#include "platform/widgets/PlainText.h"

namespace {
// Holds the topic's absolute path in a tree item; a heading has none.
constexpr int kPathRole = Qt::UserRole;
const QString kDefaultTitle = QStringLiteral("Kosmara Help");  // for a help file without a title
}  // namespace

TFormHelp::TFormHelp(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FormHelp");
  setWindowTitle(kDefaultTitle);
  resize(860, 600);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  SplitterHelp = new QSplitter(Qt::Horizontal, this);
  SplitterHelp->setObjectName("SplitterHelp");
  layout->addWidget(SplitterHelp);
  TreeContents = new QTreeWidget;
  TreeContents->setObjectName("TreeContents");
  TreeContents->setHeaderHidden(true);
  TreeContents->setColumnCount(1);
  BrowserTopic = new THelpBrowser;
  BrowserTopic->setObjectName("BrowserTopic");
  // The browser keeps this pointer, so opening another file needs no second call.
  BrowserTopic->SetHelpFile(&FFile);
  SplitterHelp->addWidget(TreeContents);
  SplitterHelp->addWidget(BrowserTopic);
  // Extra width goes to the topic view while the tree keeps its own.
  SplitterHelp->setStretchFactor(1, 1);
  SplitterHelp->setSizes({240, 620});
  connect(TreeContents, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* i) { ContentsItemActivated(i); });
  connect(TreeContents, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* i) { ContentsItemActivated(i); });
}

TFormHelp::~TFormHelp() = default;

bool TFormHelp::OpenHelpFile(const std::string& fileName) {
  // Emptied before Open is tried, so a failure leaves no tree or text of the earlier file.
  BrowserTopic->clear();
  BrowserTopic->clearHistory();
  TreeContents->clear();
  FContentsFolder.clear();
  if (!FFile.Open(fileName)) return false;
  const std::string title = FFile.Title();
  setWindowTitle(title.empty() ? kDefaultTitle : PlainWindowTitle(QString::fromStdString(title)));
  const std::string contents = FFile.ContentsFile();
  // "/docs/toc.hhc" gives "/docs/"; without a contents file the root is used.
  FContentsFolder = contents.empty() ? std::string(1, '/') : contents.substr(0, contents.rfind('/') + 1);
  const std::optional<std::string> sitemap = contents.empty() ? std::nullopt : FFile.ReadFile(contents);
  std::vector<QTreeWidgetItem*> parents;  // the last item of each level
  for (const THelpContentsEntry& e : ParseHelpContents(sitemap.value_or(std::string()))) {
    // An entry that skips a level hangs under the deepest item there is: after a single entry of
    // level 0, one of level 2 is treated as level 1.
    const size_t level = std::min(size_t(e.Level), parents.size());
    auto* item = level == 0 ? new QTreeWidgetItem(TreeContents) : new QTreeWidgetItem(parents[level - 1]);
    item->setText(0, QString::fromStdString(e.Name));
    if (!e.Local.empty()) {
      const QString local = QString::fromStdString(e.Local);
      item->setData(0, kPathRole,
                    local.startsWith('/') ? local : QString::fromStdString(FContentsFolder) + local);
    }
    // Drops the items of this level and deeper ones. After levels 0, 1, 2 an entry of level 1 cuts
    // the list to one item and then becomes the second.
    parents.resize(level);
    parents.push_back(item);
  }
  TreeContents->expandAll();
  return true;
}

void TFormHelp::ContentsItemActivated(QTreeWidgetItem* item) {
  const QString path = item ? item->data(0, kPathRole).toString() : QString();
  if (!path.isEmpty()) BrowserTopic->ShowTopic(path.toStdString());
}

void TFormHelp::ShowTopic(const std::string& path) {
  // An empty path keeps the topic already shown; the window still comes up.
  if (!path.empty()) BrowserTopic->ShowTopic(path);
  SelectContentsEntry(TopicPath());
  show();
  raise();
  activateWindow();
}

void TFormHelp::SelectContentsEntry(const std::string& path) {
  const QString wanted = QString::fromStdString(path);
  for (QTreeWidgetItemIterator it(TreeContents); *it; ++it) {
    if ((*it)->data(0, kPathRole).toString() == wanted) {
      // This changes the current item without raising the clicked or activated signal, so the
      // topic is not loaded a second time. Of several equal entries the first is marked.
      TreeContents->setCurrentItem(*it);
      return;
    }
  }
  TreeContents->clearSelection();
}

void TFormHelp::ShowContents() {
  std::string path = FFile.DefaultTopic();
  if (path.empty()) {
    // Walks the tree from top to bottom and passes over headings, whose path is empty.
    for (QTreeWidgetItemIterator it(TreeContents); *it && path.empty(); ++it)
      path = (*it)->data(0, kPathRole).toString().toStdString();
  }
  ShowTopic(path);
}

void TFormHelp::ShowContext(uint32_t context) {
  std::optional<std::string> path = FFile.TopicOfContext(context);
  if (!path) path = FFile.TopicOfContext(kFallbackContext);
  if (!path) {
    ShowContents();
    return;
  }
  ShowTopic(*path);
}

std::string TFormHelp::TopicPath() const { return BrowserTopic->TopicPath(); }
