/*
 * Checks the form of a typed recovery phrase and words the outcome for the user. checkPhrase stops
 * at the first problem, in the order text length, letters, word count, and fills `phrase` only
 * when all three pass. problemText then reads the field that goes with the problem. Words are
 * tested for letters alone and not looked up, so a phrase that passes may still hold unknown
 * words.
 */
#include "recoverywords.h"

#include <QCoreApplication>
#include <QStringList>

namespace zarn_words {

namespace {

bool listShaped(const QString &word)
{
    for (const QChar character : word) {
        // Capitals are accepted; an accented letter, digit or punctuation mark is not.
        const char16_t unit = character.toLower().unicode();
        if (unit < u'a' || unit > u'z')
            return false;
    }
    return true;
}

} // namespace

PhraseCheck checkPhrase(const QString &text)
{
    PhraseCheck check;
    if (text.size() > maxPhraseChars) {
        check.problem = Problem::TooLong;
        return check;
    }
    const QStringList words
        = text.normalized(QString::NormalizationForm_C).simplified().split(u' ', Qt::SkipEmptyParts);
    check.count = int(words.size());
    for (int i = 0; i < words.size(); ++i) {
        if (!listShaped(words.at(i))) {
            check.problem = Problem::NotInList;
            check.position = i + 1;
            return check;
        }
    }
    // Tested after the letters, so 24 words with a bad third one report position 3, not the count.
    if (check.count != phraseWords) {
        check.problem = Problem::Count;
        return check;
    }
    // The words keep their typed letter case and are joined by single spaces.
    check.phrase = words.join(u' ');
    return check;
}

StatusText problemText(const PhraseCheck &check)
{
    switch (check.problem) {
    case Problem::None:
        return {};
    case Problem::TooLong:
        return StatusText("RecoveryWords",
            QT_TRANSLATE_NOOP("RecoveryWords",
                "Vložený text je na obnovovací frázi příliš dlouhý (nejvýš %1 znaků). Nech v poli jen 25 slov."))
            .arg(maxPhraseChars);
    case Problem::NotInList:
        return StatusText("RecoveryWords",
            QT_TRANSLATE_NOOP("RecoveryWords",
                "Slovo č. %1 není ze seznamu slov obnovovací fráze. Oprav ho, ostatní slova zůstávají."))
            .arg(check.position);
    case Problem::Count:
        return StatusText("RecoveryWords",
            QT_TRANSLATE_NOOP("RecoveryWords",
                "Obnovovací fráze má 25 slov, zadaných je %1. Doplň nebo oprav je, nic se nesmazalo."))
            .arg(check.count);
    }
    return {};
}

} // namespace zarn_words
