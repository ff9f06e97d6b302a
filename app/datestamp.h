#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The date and time as the Edit menu inserts it: the locale's short date, a space and its
// time with seconds. Japanese gives 2001/01/15 9:05:07.
QString dateTimeStamp(const QDateTime &moment, const QLocale &locale);
