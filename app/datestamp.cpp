#include "datestamp.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The locale's long time format without its time zone, which is the time with seconds.
QString timeWithSeconds(const QLocale &locale)
{
    static const QRegularExpression zone(u"\\s*t+\\s*"_s);
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.replace(zone, u" "_s);
    return format.trimmed();
}

} // namespace

QString dateTimeStamp(const QDateTime &moment, const QLocale &locale)
{
    if (locale.language() == QLocale::Japanese)
        return moment.toString(u"yyyy/MM/dd H:mm:ss"_s);
    return locale.toString(moment.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(moment.time(), timeWithSeconds(locale));
}
