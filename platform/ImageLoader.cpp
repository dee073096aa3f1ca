#include "platform/ImageLoader.h"
// Implementation pending.
ImageLoadResult ImageLoader::load(const QString&) { return {Image(), QStringLiteral("not implemented")}; }
ImageLoadResult ImageLoader::loadFromData(const QByteArray&, const QString&) { return {Image(), QStringLiteral("not implemented")}; }
