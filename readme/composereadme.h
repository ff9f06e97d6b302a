#pragma once

#include <QString>

#include <array>

// The entries of the readme wizard, as plain values.
struct ReadmeFields
{
    enum class Copyright { Kept, Waived }; // Option1 "確保" / Option2 "放棄(※)"
    enum class Liability { None, Author }; // Option3 "負わない" / Option4 "負う(※)"
    // The section headings, in the order they are written (Check5 to Check11).
    enum Section { Contents, Guide, Progress, FileList, Faq, History, Thanks, SectionCount };

    QString title;       // Text1
    QString genre;       // Combo6
    QString dataName;    // Text3
    QString author;      // Text4
    QString year;        // Combo1
    QString month;       // Combo2
    QString monthPart;   // Combo3
    QString kind;        // Combo5
    QString systems;     // Combo4
    QString runtime;     // Combo7
    QString mail;        // Combo8
    QString web;         // Combo9
    QString environment; // Combo10
    QString archive;     // Combo11
    QString number;      // Combo12
    Copyright copyright = Copyright::Kept;
    Liability liability = Liability::None;
    // The text of the chosen redistribution rule (an item of List1), empty when none.
    QString redistribution;
    std::array<bool, SectionCount> sections{};
};

// The readme text for `fields`: lines ending in CR LF, the last one included.
// Entries are written as they are, never trimmed or checked.
QString ComposeReadme(const ReadmeFields &fields);
