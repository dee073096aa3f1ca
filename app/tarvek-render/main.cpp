// Headless photo road: reads a portrait, finds the face and writes the effect.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("tarvek-render: the photo road is not built yet\n");
  return 0;
}
