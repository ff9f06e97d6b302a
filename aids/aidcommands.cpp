/*
 * Carries out menu commands on the EditBox passed in: some open a dialog on the stack and block in
 * exec(), the others compose a text and insert it at once. The dialogs insert through their own
 * reference to the box, so the result of exec() is not needed here. For the random sentence, clock
 * ticks seed a generator, unitDraw turns its output into fractions and phraseNumber turns those
 * into phrase numbers.
 */
#include "aidcommands.h"

#include "aids/T_glf.h"
#include "aids/T_koto.h"
#include "aids/compose.h"
#include "aids/t_kao.h"
#include "aids/t_sen.h"
#include "common/editbox.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace {

// A generator seeded afresh from the clock, as every random document takes a new seed.
std::mt19937_64 clockSeededGenerator()
{
    const auto ticks = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    // seed_seq works on 32-bit words, so the 64-bit tick count goes in as two halves.
    std::seed_seq seed{std::uint32_t(ticks), std::uint32_t(ticks >> 32)};
    return std::mt19937_64(seed);
}

// A uniform draw with 0 <= r < 1: the top 53 bits of the generator as a fraction, which
// never rounds up to 1.
double unitDraw(std::mt19937_64 &generator)
{
    return double(generator() >> 11) * 0x1.0p-53;
}

} // namespace

namespace aids {

void mnuToolKao(QWidget *owner, EditBox &box)
{
    t_kao window(box, owner);
    window.exec();
}

void mnuToolMozi(QWidget *owner, EditBox &box)
{
    t_sen window(box, owner);
    window.exec();
}

void mnuToolGraph(QWidget *owner, EditBox &box)
{
    T_glf window(box, owner);
    window.exec();
}

void mnuToolKotowaza(QWidget *owner, EditBox &box)
{
    T_koto window(box, owner);
    window.exec();
}

void mnuToolRandom(QWidget *, EditBox &box)
{
    std::mt19937_64 generator = clockSeededGenerator();
    PhraseDraws draws;
    // One draw per list, in the order of PhraseList; a draw of 0.37 gives phrase 4.
    for (int &k : draws)
        k = phraseNumber(unitDraw(generator));
    box.replaceSelection(ComposeRandomSentence(draws));
}

void mnuToolSpSnow(QWidget *, EditBox &box)
{
    box.replaceSelection(ComposePicture(Picture::Snow));
}

void mnuToolSpField(QWidget *, EditBox &box)
{
    box.replaceSelection(ComposePicture(Picture::Meadow));
}

void mnuToolSpSea(QWidget *, EditBox &box)
{
    box.replaceSelection(ComposePicture(Picture::Sea));
}

void mnuTempMailn(QWidget *, EditBox &box)
{
    box.replaceSelection(ComposeLetter(Letter::Normal));
}

void mnuTempMailr(QWidget *, EditBox &box)
{
    box.replaceSelection(ComposeLetter(Letter::Respectful));
}

void mnuTempMailb(QWidget *, EditBox &box)
{
    box.replaceSelection(ComposeLetter(Letter::Urgent));
}

void mnuTempMailt(QWidget *, EditBox &box)
{
    box.replaceSelection(ComposeLetter(Letter::Reply));
}

} // namespace aids
