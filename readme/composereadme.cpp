#include "readme/composereadme.h"

#include "common/crlf.h"
#include "readme/readmetexts.h"

using namespace Qt::StringLiterals;

namespace {

// One line of the header block: heading, " : ", the field as it stands.
QString headerLine(const QString &heading, const QString &value)
{
    return heading + u" : "_s + value + crLf;
}

QString copyrightPart(const ReadmeFields &f)
{
    QString part = u"『著作権について』"_s + crLf +
                   u">このソフト（プログラム及び関連ドキュメントを含める）の著作権は"_s + crLf;
    if (f.copyright == ReadmeFields::Copyright::Kept) {
        part += u"製作者:"_s + f.author + u"に属すこととします。よって日本国著作権法および"_s +
                crLf + u"国際条約の規定によって保護されている為、基本的に無断での使用、"_s + crLf +
                u"公開等は禁じられています。"_s + crLf;
    } else {
        part += u"フリーとします。\u3000\u3000製作者："_s + f.author + crLf;
    }
    return part;
}

QString liabilityPart(const ReadmeFields &f)
{
    QString part = u"『免責事項』"_s + crLf +
                   u">このソフト（プログラム及び関連ドキュメントを含める）を使用した"_s + crLf;
    if (f.liability == ReadmeFields::Liability::None) {
        part += u"いかなる問題に対しても、作者（著作者）は、一切の責任を負わない"_s + crLf +
                u"ものとします。"_s + crLf;
    } else {
        part += u"際の問題は、作者に問い合わせてください。"_s + crLf;
    }
    return part;
}

QString redistributionPart(const QString &choice)
{
    QString part = u"『配布,転載に関して』"_s + crLf;
    if (choice == RedistributionItem::WithNotice) {
        part += u">このプログラム・関連ドキュメントの利益を伴わない再配布、"_s + crLf +
                u"または転載等は基本的に自由としますが、その際は作者への"_s + crLf +
                u"連絡を必要とし、また一切のデータはオリジナルの場合に限ります。"_s + crLf;
    } else if (choice == RedistributionItem::WithoutNotice) {
        part += u">このプログラム・関連ドキュメントの利益を伴わない再配布、"_s + crLf +
                u"または転載等は基本的に自由とします。その際作者への"_s + crLf +
                u"連絡を必要としません。※一切のデータはオリジナルの場合に限ります。"_s + crLf;
    } else if (choice == RedistributionItem::Forbidden) {
        part += u">このプログラム・関連ドキュメントの再配布、または転載"_s + crLf +
                u"等は基本的に禁止とします。"_s + crLf;
    } else if (choice == RedistributionItem::Blank) {
        part += crLf;
    }
    return part;
}

QString sectionHeadings(const ReadmeFields &f)
{
    static const QString headings[ReadmeFields::SectionCount] = {
        u"『内容説明』"_s, u"『操作ガイド』"_s, u"『進行・概要』"_s, u"『ファイル構成』"_s,
        u"『ＦＡＱ』"_s,   u"『更新履歴』"_s,   u"『THANKS』"_s,
    };
    QString part;
    for (int i = 0; i < ReadmeFields::SectionCount; ++i) {
        if (f.sections[i])
            part += headings[i] + crLf;
    }
    return part;
}

} // namespace

QString ComposeReadme(const ReadmeFields &f)
{
    QString text = crLf;
    text += QString(50, u'=') + u"softwere#"_s + f.number + u"==="_s + crLf;
    text += headerLine(u"【タイトル】"_s, f.title);
    text += headerLine(u"【ジャンル】"_s, f.genre);
    text += headerLine(u"【データ名】"_s, f.dataName);
    text += headerLine(u"【製作者名】"_s, f.author);
    text += headerLine(u"【製作年:月/日】"_s, f.year + u':' + f.month + u'/' + f.monthPart);
    text +=
        headerLine(u"【ソフト種別】"_s, f.kind + u"  (著作権等に関しては下記をご覧ください。)"_s);
    text += headerLine(u"【対応ＯＳ】"_s, f.systems);
    text += headerLine(u"【必要ＤＬＬ】"_s, f.runtime);
    text += headerLine(u"【メール宛先】"_s, f.mail);
    text += headerLine(u"【ホームページ】"_s, f.web);
    text += headerLine(u"【推奨環境】"_s, f.environment);
    text += headerLine(u"【圧縮形式】"_s, f.archive);
    text += QString(63, u'=') + crLf;
    text += copyrightPart(f);
    text += liabilityPart(f);
    text += redistributionPart(f.redistribution);
    text += sectionHeadings(f);
    text += u"このソフトをご使用いただき、ありがとうございます。  "_s + f.author + crLf +
            u"バグの発見等、ご一報いただければ幸いです。"_s + crLf;
    return text;
}
