#include "platform/facebook/FacebookSettings.h"

#include "platform/net/ServiceSettings.h"

QUrl FacebookSettings::graphServer() { return ServiceSettings::url(QString::fromLatin1(kGraphServer)); }

QString FacebookSettings::applicationId() { return ServiceSettings::value(QString::fromLatin1(kAppId)).trimmed(); }

QString FacebookSettings::clientToken() { return ServiceSettings::value(QString::fromLatin1(kClientToken)).trimmed(); }

QUrl FacebookSettings::objectServer() { return ServiceSettings::url(QString::fromLatin1(kObjectServer)); }

bool FacebookSettings::isConfigured() { return !applicationId().isEmpty(); }
