// The addresses and identifiers of the outside services: the maker's server, the
// store pages... No class hard-wires one; each asks here by key.
// Defaults come from the resource "services.json" (one JSON object of strings);
// a run can override any of them with a file of the same form named by the
// environment variable TARVEK_SERVICES, and tests with setOverride. Safe from any
// thread.
#pragma once

#include <QString>
#include <QUrl>

class ServiceSettings {
 public:
  // The maker's server, without a trailing "/": the product list, ad documents,
  // update notices and icons live under it.
  static constexpr const char* kMakerServer = "maker server";
  // Host of the store's pages, and the product's 9-digit store identifier.
  static constexpr const char* kAppStoreHost = "app store host";
  static constexpr const char* kAppStoreId = "app store id";

  // The value for `key`: a test override, else the run's file, else the resource;
  // empty when none has it.
  static QString value(const QString& key);
  // The value as a URL, without a trailing "/" (so that paths are appended as is).
  static QUrl url(const QString& key);

  // Test hook: an empty value removes the override.
  static void setOverride(const QString& key, const QString& value);
  static void clearOverrides();
  // Forgets the files read, so that the next lookup reads them again.
  static void reload();
};
