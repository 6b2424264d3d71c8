// Main window: the interface language: which file, its window texts, Qt's own texts, and the
// Language menu that switches at once.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <cstdlib>
#include <optional>

#include "app/ErrorMessages.h"
#include "app/FormMain.h"
#include "app/ToolBarButton.h"
#include "document/ui/FormOpacitySelect.h"
#include "help/ui/FormAbout.h"
#include "help/ui/FormHelp.h"
#include "palette/PaletteFile.h"
#include "platform/core/Files.h"
#include "platform/core/IniFile.h"
#include "platform/core/LanguageSection.h"
#include "platform/core/MessageTexts.h"
#include "platform/core/Services.h"
#include "platform/widgets/ButtonCategory.h"
#include "platform/widgets/CategoryButtons.h"
#include "platform/widgets/PlainText.h"
#include "platform/widgets/QtTranslation.h"

namespace {

// Dynamic properties that keep a component's built-in texts once a language file was applied,
// so that the next language starts from them.
constexpr const char* kBuiltInCaption = "kosmaraBuiltInCaption";
constexpr const char* kBuiltInHint = "kosmaraBuiltInHint";
constexpr const char* kBuiltInMenuCaption = "kosmaraBuiltInMenuCaption";
// The window caption the last application set; what follows it (a client's name) is kept.
constexpr const char* kAppliedCaption = "kosmaraAppliedCaption";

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

// The name of the menu entry with a caption of its own that shows action c; empty for any other
// component.
QString MenuEntryName(const QObject* c) {
  const auto* action = qobject_cast<const QAction*>(c);
  return action ? action->property(TFormMain::kMenuEntryName).toString() : QString();
}

// An action's tool tip when none was set: its caption without the mnemonic and a trailing "...".
QString DerivedToolTip(const QAction* action) {
  QString text = action->text();
  text.remove(QLatin1Char('&'));
  if (text.endsWith(QLatin1String("..."))) text.chop(3);
  return text;
}

// The component's text of property "Caption" or "Hint" as it stands; nothing when it has no such
// text. An action's hint is empty while it shows its caption as the tool tip.
std::optional<QString> CurrentText(const QObject* c, const std::string& property) {
  const auto text = [](const QString& t) { return std::optional<QString>(t.isNull() ? QString("") : t); };
  if (property == "Caption") {
    if (auto* action = qobject_cast<const QAction*>(c))
      return text(MenuEntryName(c).isEmpty() ? action->text() : action->iconText());
    if (auto* menu = qobject_cast<const QMenu*>(c)) return text(menu->title());
    if (auto* button = qobject_cast<const QAbstractButton*>(c)) return text(button->text());
    if (auto* label = qobject_cast<const QLabel*>(c))
      return label->pixmap().isNull() ? text(label->text()) : std::nullopt;
    if (auto* group = qobject_cast<const QGroupBox*>(c)) return text(group->title());
    return std::nullopt;
  }
  if (auto* action = qobject_cast<const QAction*>(c))
    return text(action->toolTip() == DerivedToolTip(action) ? QString() : action->toolTip());
  if (auto* widget = qobject_cast<const QWidget*>(c)) return text(widget->toolTip());
  return std::nullopt;
}

// Puts back a text kept by KeepBuiltInText, also an empty one (SetTextProperty skips those).
void RestoreText(QObject* c, const std::string& property, const QString& text) {
  if (property == "Caption" && !text.isEmpty()) {
    TFormMain::SetTextProperty(c, property, text.toStdString());
  } else if (property == "Hint") {
    if (auto* action = qobject_cast<QAction*>(c)) {
      action->setToolTip(text);
      action->setStatusTip(text);
    } else if (auto* widget = qobject_cast<QWidget*>(c)) {
      widget->setToolTip(PlainToolTip(text));
    }
  }
}

// Keeps the component's built-in text on the first application; on a later one puts it back.
void KeepOrRestoreBuiltInText(QObject* c, const std::string& property) {
  const char* key = property == "Caption" ? kBuiltInCaption : kBuiltInHint;
  const QVariant kept = c->property(key);
  if (kept.isValid()) {
    RestoreText(c, property, kept.toString());
    return;
  }
  if (const std::optional<QString> current = CurrentText(c, property)) c->setProperty(key, *current);
}

// The same for the menu's text of an action whose menu entry has a caption of its own.
void KeepOrRestoreBuiltInMenuCaption(QAction* action) {
  const QVariant kept = action->property(kBuiltInMenuCaption);
  if (kept.isValid())
    action->setText(kept.toString());
  else
    action->setProperty(kBuiltInMenuCaption, action->text());
}

}  // namespace

void TFormMain::TranslateComponents(const std::vector<QWidget*>& windows, const TMemIniFile& langIni) {
  for (QWidget* window : windows) {
    if (!window) continue;
    const TLanguageSection section(langIni, window->objectName().toStdString());
    // The caption: the file's, or the built-in one; text a window added before (kTitlePrefix) or
    // behind it stays.
    const QString prefix = window->property(kTitlePrefix).toString();
    QString title = window->windowTitle(), suffix;
    if (title.startsWith(prefix)) title.remove(0, prefix.size());
    const QVariant applied = window->property(kAppliedCaption);
    if (applied.isValid() && title.startsWith(applied.toString()))
      suffix = title.mid(applied.toString().size());
    if (!window->property(kBuiltInCaption).isValid())
      window->setProperty(kBuiltInCaption, applied.isValid() ? applied.toString() : title);
    const std::string caption = section.WindowCaption();
    const QString base =
        caption.empty() ? window->property(kBuiltInCaption).toString() : QString::fromStdString(caption);
    const QString shown = caption.empty() ? base : PlainWindowTitle(base);
    if (applied.isValid() || !caption.empty()) window->setWindowTitle(prefix + shown + suffix);
    window->setProperty(kAppliedCaption, shown);

    std::vector<QObject*> components;
    CollectComponents(window, components);
    // Every built-in text is kept (or put back) before any is replaced: a tool button's caption
    // follows its action's.
    for (QObject* c : components) {
      for (const std::string property : {"Caption", "Hint"}) KeepOrRestoreBuiltInText(c, property);
      if (!MenuEntryName(c).isEmpty()) KeepOrRestoreBuiltInMenuCaption(qobject_cast<QAction*>(c));
    }
    for (QObject* c : components) {
      const std::string name = c->objectName().toStdString();
      for (const std::string property : {"Caption", "Hint"})
        SetTextProperty(c, property, section.Text(name, property));
      if (const QString entry = MenuEntryName(c); !entry.isEmpty()) {
        const std::string caption = section.Text(entry.toStdString(), "Caption");
        if (!caption.empty()) qobject_cast<QAction*>(c)->setText(QString::fromStdString(caption));
      }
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
      if (MenuEntryName(action).isEmpty())
        action->setText(value);
      else
        action->setIconText(value);
    } else if (auto* menu = qobject_cast<QMenu*>(component)) {
      menu->setTitle(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
      button->setText(value);
      if (auto* toolButton = qobject_cast<TToolBarButton*>(button)) toolButton->FitCaption();
    } else if (auto* label = qobject_cast<QLabel*>(component)) {
      if (label->pixmap().isNull()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(value);
      }
    } else if (auto* group = qobject_cast<QGroupBox*>(component)) {
      group->setTitle(value);
    }
  } else if (property == "Hint") {
    if (auto* action = qobject_cast<QAction*>(component)) {
      action->setToolTip(value);
      action->setStatusTip(value);
    } else if (auto* widget = qobject_cast<QWidget*>(component)) {
      widget->setToolTip(PlainToolTip(value));
    }
  }
}

std::unique_ptr<TMemIniFile> TFormMain::OpenLangFile(const std::string& path) const {
  if (path.empty() || !FileExists(path)) return nullptr;
  return std::make_unique<TMemIniFile>(path);
}

void TFormMain::ChooseInterfaceLanguage() {
  const std::string own = SettingsPlaces.DataFile("KSLang.ini");
  const std::string langFolder = sProgramFolder + "lang/";
  FLanguageFiles = FindLanguageFiles(langFolder);
  const std::string desktop =
      DesktopLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  FLanguage = ChooseLanguage(FileExists(own) ? own : std::string(), langFolder, FLanguageFiles,
                             FChosenLanguage, desktop);
  // Without any file the messages look for KSLang.ini beside the program, as ever.
  sLangFileName = FLanguage.Source == TLanguageSource::BuiltIn ? own : FLanguage.Path;
  SetMessageFile(sLangFileName);
  const std::string language =
      FLanguage.Source == TLanguageSource::BuiltIn ? std::string("en") : DeclaredLanguage(sLangFileName);
  ApplyQtLanguage(InterfaceLocale(language, desktop));
}

void TFormMain::CreateLanguageMenu() {
  ools1->addSeparator()->setObjectName("N5");
  MenuLanguage = ools1->addMenu("Language");
  MenuLanguage->setObjectName("MenuLanguage");
}

void TFormMain::UpdateLanguageMenu() {
  MenuLanguage->clear();
  auto* group = new QActionGroup(MenuLanguage);
  const bool own = FLanguage.Source == TLanguageSource::OwnFile;
  if (own) {
    const std::string name = TIniFile(FLanguage.Path).ReadString("Global", "Name", "");
    QAction* entry = MenuLanguage->addAction(QString::fromStdString(name.empty() ? "KSLang.ini" : name));
    entry->setCheckable(true);
    entry->setChecked(true);
    entry->setEnabled(false);
    group->addAction(entry);
  }
  for (const TLanguageFile& file : FLanguageFiles) {
    QAction* entry = MenuLanguage->addAction(QString::fromStdString(file.Name));
    entry->setCheckable(true);
    entry->setChecked(!own && FLanguage.Path == sProgramFolder + "lang/" + file.FileName);
    // A KSLang.ini of the user's own stands over every choice; the entries wait for its removal.
    entry->setEnabled(!own);
    group->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, name = file.FileName] { MenuLanguageClick(name); });
  }
  MenuLanguage->setEnabled(!MenuLanguage->isEmpty());
}

void TFormMain::MenuLanguageClick(const std::string& fileName) {
  FChosenLanguage = fileName;  // holds for this run even when it cannot be kept
  try {
    TIniFile(sIniFileName).WriteString("Language", "File", fileName);
  } catch (const EFileError& e) {
    Services().MessageDlg(MessageFor(e, TErrorTask::WriteSettings), TMsgDlgType::mtError, mbOK);
  }
  ChooseInterfaceLanguage();
  ApplyInterfaceLanguage();
}

void TFormMain::ApplyInterfaceLanguage() {
  LangIni = OpenLangFile(sLangFileName);
  const TMemIniFile none("");
  const TMemIniFile& texts = LangIni ? *LangIni : none;
  TranslateComponents({this}, texts);
  TranslateComponents({FormOpacitySelect}, texts);
  TranslateComponents({FormAbout}, texts);
  TranslateComponents({FormHelp}, texts);
  for (int i = 0; i < CategoryButtons->CategoryCount(); ++i)
    CategoryButtons->Category(i)->SetCaption(QString::fromStdString(CategoryCaption(sLangFileName, i)));
  LayoutCategoryButtons();
  ApplyDialogFilters();
  ShowImageFileFacts();
  ShowSliderValues();
  UpdateLanguageMenu();
}
