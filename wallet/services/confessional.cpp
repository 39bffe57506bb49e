/*
 * Gives the chat object's timer a three-second interval at construction.
 */
#include "confessional.h"

Confessional::Confessional(QObject *parent)
    : QObject(parent)
{
    pollTimer.setInterval(3000);
}

Confessional::~Confessional() = default;
