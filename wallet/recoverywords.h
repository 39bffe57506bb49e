#pragma once

#include "common/statustext.h"

#include <QString>

// Typed or pasted recovery words, checked before any wallet RPC program sees
// them, so that a typo is named where it is and nothing typed has to go.
//
// The words of the wallet's English word list are lower-case letters a to z
// only; a word with any other character cannot be one of them. Whether a word
// made of letters is in the list only the wallet RPC program knows.
namespace zarn_words {

// Words in a recovery phrase.
constexpr int phraseWords = 25;
// A longer text is no phrase: 25 words of the list and their blanks take a
// few hundred characters. Checked before the text is split, so a large paste
// costs nothing.
constexpr int maxPhraseChars = 1000;

enum class Problem { None, TooLong, NotInList, Count };

struct PhraseCheck
{
    // The words in Unicode normalisation form C, joined by single blanks;
    // set only when there is no problem.
    QString phrase;
    Problem problem = Problem::None;
    // The words found (0 for a text that is too long).
    int count = 0;
    // The 1-based position of the first word that cannot be in the list.
    int position = 0;
};

PhraseCheck checkPhrase(const QString &text);

// What the user reads about a problem, translated in the context
// "RecoveryWords"; empty when there is none.
StatusText problemText(const PhraseCheck &check);

} // namespace zarn_words
