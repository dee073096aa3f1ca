// Reads arbitrary bytes as a library entry's metadata file, the way the store does:
// the property-list reader, the store's reading of the dictionary into the session,
// and the update that writes it back. Besides the sanitizers' findings, a file that
// the store writes but cannot read back whole is a failure.
#include <cstdint>
#include <cstdlib>

#include "core/engine/ChoicesManager.h"
#include "core/library/LibraryMetadata.h"
#include "platform/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const PropertyListReadResult read = PropertyList::fromData(bytes);
  if (read.value.metaType().id() != QMetaType::QVariantMap) return 0;

  QVariantMap metadata = read.value.toMap();
  ChoicesManager& session = ChoicesManager::sharedManager();
  LibraryMetadata::applyToSession(metadata, session);
  (void)LibraryMetadata::holdsEveryPoint(metadata);
  LibraryMetadata::updateFromSession(metadata, session.snapshot());
  const QByteArray written = LibraryMetadata::encode(metadata);
  if (written.isEmpty() || !PropertyList::fromData(written).ok()) std::abort();
  return 0;
}
