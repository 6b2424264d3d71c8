// Writes the program icon as the hicolor theme wants it: <folder>/<n>x<n>/apps/kosmara.png for
// every size given, each drawn at its size (not scaled from another).
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "app/ActionIcons.h"

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kosmara-program-icons <folder> <size>...\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "kosmara-program-icons: bad size %s\n", argv[i]);
      return 2;
    }
    const QString dir = QString("%1/%2x%2/apps").arg(folder).arg(size);
    if (!QDir().mkpath(dir) || !DrawnIconImage(TActionIcon::ProgramIcon, size).save(dir + "/kosmara.png")) {
      std::fprintf(stderr, "kosmara-program-icons: cannot write %s\n", qPrintable(dir));
      return 1;
    }
  }
  return 0;
}
