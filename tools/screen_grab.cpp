// Saves a picture of the X screen ($DISPLAY), or of the rectangle x y width height of it, to the
// PNG file given; for the smoke run.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc != 2 && argc != 6) {
    std::fprintf(stderr, "usage: kosmara-screen-grab <file.png> [x y width height]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  QScreen* screen = QGuiApplication::primaryScreen();
  const auto at = [&](int i) { return argc == 6 ? std::atoi(argv[i]) : (i < 4 ? 0 : -1); };
  if (!screen ||
      !screen->grabWindow(0, at(2), at(3), at(4), at(5)).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "kosmara-screen-grab: cannot grab the screen into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
