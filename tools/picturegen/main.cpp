// Remakes the project's own pictures from code: tarvek-picturegen OUTDIR [NAME...]
// writes every picture (or the named ones) into OUTDIR as PNG. Fixed seeds, so a
// run gives the same files every time.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <functional>
#include <map>

#include "AdPictures.h"
#include "AgeingPictures.h"
#include "BaldPictures.h"
#include "ChinPictures.h"
#include "FaceBlendPictures.h"
#include "GlamourPictures.h"
#include "HomePictures.h"
#include "LivePictures.h"
#include "MakeupPictures.h"
#include "FilterPictures.h"
#include "MarkersPictures.h"
#include "MoustachePictures.h"
#include "PromoPictures.h"
#include "ResultPictures.h"
#include "SourcePictures.h"
#include "UglinessPictures.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) {
    std::fprintf(stderr, "usage: tarvek-picturegen OUTDIR [NAME...]\n");
    return 2;
  }
  std::map<QString, std::function<QImage()>> pictures = {
      {"double-chin.png", ChinPictures::doubleChin},
      {"triple-chin.png", ChinPictures::tripleChin},
      {"chin-shadow.png", ChinPictures::chinShadow},
  };
  pictures.merge(AdPictures::all());
  pictures.merge(AgeingPictures::all());
  pictures.merge(MarkersPictures::all());
  pictures.merge(HomePictures::all());
  pictures.merge(FilterPictures::all());
  pictures.merge(ResultPictures::all());
  pictures.merge(SourcePictures::all());
  pictures.merge(MoustachePictures::all());
  pictures.merge(UglinessPictures::all());
  pictures.merge(PromoPictures::all());
  pictures.merge(LivePictures::all());
  pictures.merge(BaldPictures::all());
  pictures.merge(GlamourPictures::all());
  pictures.merge(MakeupPictures::all());
  pictures.merge(FaceBlendPictures::all());
  QDir out(args.first());
  if (!out.exists() && !QDir().mkpath(out.path())) {
    std::fprintf(stderr, "tarvek-picturegen: cannot create %s\n", qPrintable(out.path()));
    return 1;
  }
  const QStringList wanted = args.mid(1);
  for (const QString& name : wanted) {
    if (!pictures.count(name)) {
      std::fprintf(stderr, "tarvek-picturegen: no picture named %s\n", qPrintable(name));
      return 2;
    }
  }
  for (const auto& [name, make] : pictures) {
    if (!wanted.isEmpty() && !wanted.contains(name)) continue;
    const QString path = out.filePath(name);
    if (!make().save(path, name.endsWith(".jpg") ? "JPG" : "PNG")) {
      std::fprintf(stderr, "tarvek-picturegen: cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("%s\n", qPrintable(path));
  }
  return 0;
}
