/*
 * Switches the default locale and swaps the single translator held here; the locale changes even
 * when loading fails.
 */
#include "platform/widgets/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

bool ApplyQtLanguage(const std::string& locale) {
  // Qt does not take ownership of an installed translator, so it must be kept alive here and
  // removed before it is destroyed.
  static std::unique_ptr<QTranslator> installed;
  const QLocale qlocale(QString::fromStdString(locale));
  QLocale::setDefault(qlocale);
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(qlocale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}
