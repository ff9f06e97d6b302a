#pragma once

#include <QStringList>

// The redistribution rules of List1, in list order. The composer compares the chosen
// text with these, so the list and the composer share them.
namespace RedistributionItem {
inline const QString Blank = QStringLiteral(u"それ以外（空白）");
inline const QString WithNotice = QStringLiteral(u"許可－連絡要");
inline const QString WithoutNotice = QStringLiteral(u"許可－連絡無");
inline const QString Forbidden = QStringLiteral(u"不許可");
inline QStringList all()
{
    return {Blank, WithNotice, WithoutNotice, Forbidden};
}
} // namespace RedistributionItem

// The accessible names of the month and the part of the month of the date, which the
// one caption 製作日 on screen stands before.
namespace DateNames {
inline const QString Month = QStringLiteral(u"製作日 月");
inline const QString MonthPart = QStringLiteral(u"製作日 旬");
} // namespace DateNames
