#pragma once

// Addresses on the product web site (account page, download page, tutorial, guide): https on the one
// host the build names.

#include <QString>
#include <QUrl>
#include <QUrlQuery>

namespace dorvalink {

QString siteHost();
// https://<site host><path>, with the query when one is given.
QUrl siteUrl(const QString& path, const QUrlQuery& query = {});

} // namespace dorvalink
