// Main window: the window texts of the interface language file.
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "app/FormMain.h"
#include "app/ToolBarButton.h"
#include "palette/LanguageSection.h"
#include "platform/core/IniFile.h"

namespace {

// The components a window owns, in the order of its object tree. Qt's own helper objects
// ("qt_" names) and unnamed objects cannot be addressed and are left out; a window inside the
// window (a dialog, the other tool windows) is not entered, a menu is.
void CollectComponents(QObject* parent, std::vector<QObject*>& out) {
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget)) continue;
    const QString name = child->objectName();
    if (!name.isEmpty() && !name.startsWith("qt_")) out.push_back(child);
    CollectComponents(child, out);
  }
}

}  // namespace

void TFormMain::TranslateComponents(const std::vector<QWidget*>& windows, const TMemIniFile& langIni) {
  for (QWidget* window : windows) {
    if (!window) continue;
    const TLanguageSection section(langIni, window->objectName().toStdString());
    const std::string caption = section.WindowCaption();
    if (!caption.empty()) window->setWindowTitle(QString::fromStdString(caption));
    std::vector<QObject*> components;
    CollectComponents(window, components);
    for (QObject* c : components) {
      const std::string name = c->objectName().toStdString();
      SetTextProperty(c, "Caption", section.Text(name, "Caption"));
      SetTextProperty(c, "Hint", section.Text(name, "Hint"));
      if (auto* box = qobject_cast<QPlainTextEdit*>(c)) {
        QTextDocument* doc = box->document();
        const int lines = box->toPlainText().isEmpty() ? 0 : doc->blockCount();
        for (int i = 0; i < lines; ++i) {
          const std::optional<std::string> line = section.Line(name, i);
          if (!line) continue;
          QTextCursor cursor(doc->findBlockByNumber(i));
          cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
          cursor.insertText(QString::fromStdString(*line));
        }
      }
    }
  }
}

void TFormMain::SetTextProperty(QObject* component, const std::string& property, const std::string& text) {
  if (text.empty() || !component) return;
  const QString value = QString::fromStdString(text);
  if (property == "Caption") {
    if (auto* action = qobject_cast<QAction*>(component)) {
      action->setText(value);
    } else if (auto* menu = qobject_cast<QMenu*>(component)) {
      menu->setTitle(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
      button->setText(value);
      if (auto* toolButton = qobject_cast<TToolBarButton*>(button)) toolButton->FitCaption();
    } else if (auto* label = qobject_cast<QLabel*>(component)) {
      if (label->pixmap().isNull()) label->setText(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(component)) {
      group->setTitle(value);
    }
  } else if (property == "Hint") {
    if (auto* action = qobject_cast<QAction*>(component)) {
      action->setToolTip(value);
      action->setStatusTip(value);
    } else if (auto* widget = qobject_cast<QWidget*>(component)) {
      widget->setToolTip(value);
    }
  }
}
